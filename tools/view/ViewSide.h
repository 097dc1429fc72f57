#pragma once
#include <optional>
#include <string>
#include <utility>

namespace PlmxmlHost {

/// The side a picture looks from. The scene is in millimetres with Z up: the front looks along
/// +Y (so +X is to the right), the top looks down along -Z with +Y up, iso looks from the
/// front, the right and above at once.
enum class ViewSide { Iso, Front, Back, Left, Right, Top, Bottom };

/// The side named "iso", "front", "back", "left", "right", "top" or "bottom"; nothing for another text.
inline std::optional<ViewSide> viewSideNamed(const std::string& name) {
    static const std::pair<const char*, ViewSide> names[] = {
        {"iso", ViewSide::Iso},     {"front", ViewSide::Front}, {"back", ViewSide::Back},    {"left", ViewSide::Left},
        {"right", ViewSide::Right}, {"top", ViewSide::Top},     {"bottom", ViewSide::Bottom}};
    for (const auto& [text, side] : names)
        if (name == text) return side;
    return std::nullopt;
}

}  // namespace PlmxmlHost
