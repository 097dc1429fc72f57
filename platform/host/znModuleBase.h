#pragma once
#include "platform/host/HostConfig.h"
#include "platform/host/znMessage.h"

#include <QIcon>
#include <QObject>
#include <QString>
#include <cstdint>
#include <vector>

/// Base of every host module: it joins the host's registry of modules for its lifetime and
/// receives the messages that any module sends.
class ZN_API znModuleBase : public QObject {
    Q_OBJECT
public:
    znModuleBase(const QString& name, const QString& text, std::uint64_t messageId, const QIcon& icon = QIcon());
    ~znModuleBase() override;

    /// First extra hook: answers no object.
    virtual QObject* extension();
    /// Second extra hook: does nothing.
    virtual void reset();
    virtual void update();
    virtual void loop();
    /// Sees every message sent; the base ignores it and answers false.
    virtual bool receivedMessage(znMessage& message);

    const QString& moduleName() const { return name; }
    const QString& moduleText() const { return text; }
    std::uint64_t moduleMessageId() const { return messageId; }

    /// Delivers `message` to every registered module's receivedMessage, in registration order,
    /// before it returns; attributes a receiver set are then readable. Each id sent is recorded.
    static void sendMessage(znMessage& message, bool queued);
    static const std::vector<znModuleBase*>& modules();
    static const std::vector<std::uint64_t>& sentMessageIds();

private:
    QString name;
    QString text;
    std::uint64_t messageId;
};
