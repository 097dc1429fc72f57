/*
 * Stores elements in one contiguous run that starts in a slot inside the object and moves to a
 * heap block when a second element needs room. `data` points at whichever place is in use, so
 * reading code need not tell them apart; only growth and destruction compare it with the slot.
 */
#pragma once
#include "platform/osg/Config.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace osg {

/// A list that holds its first element in place and only goes to the heap for a second one:
/// most nodes have one child, so most of them allocate nothing.
/// Reads like a std::vector (size, empty, begin, end, [], front, back).
template <class T>
class InlineVector {
public:
    using value_type = T;
    using size_type = std::size_t;
    using iterator = T*;
    using const_iterator = const T*;

    InlineVector() = default;
    // `data` may point into the object itself, so a memberwise copy would refer to the other
    // list's slot.
    InlineVector(const InlineVector&) = delete;
    InlineVector& operator=(const InlineVector&) = delete;
    ~InlineVector() {
        clear();
        if (data != local()) ::operator delete(data);
    }

    size_type size() const { return count; }
    bool empty() const { return count == 0; }
    const T* begin() const { return data; }
    const T* end() const { return data + count; }
    T* begin() { return data; }
    T* end() { return data + count; }
    const T& operator[](size_type index) const { return data[index]; }
    const T& front() const { return data[0]; }
    const T& back() const { return data[count - 1]; }

    void reserve(size_type wanted) {
        if (wanted > capacity) grow(wanted);
    }
    // Taken by value, so pushing an element of this same list works even when growing moves the
    // storage.
    void push_back(T value) { insert(count, std::move(value)); }
    void pop_back() { data[--count].~T(); }
    /// Inserts before position `index` (at most size()).
    void insert(size_type index, T value) {
        // Capacity doubles from 1 to 2, 4, 8, which keeps repeated appends cheap.
        if (count == capacity) grow(size_type(capacity) * 2);
        if constexpr (std::is_trivially_copyable_v<T>) {
            std::memmove(static_cast<void*>(data + index + 1), data + index, (count - index) * sizeof(T));
            data[index] = value;
        } else if (index == count) {
            new (data + count) T(std::move(value));
        } else {
            // The place past the end holds no object yet, so the last element is constructed there
            // and the rest are assigned. Inserting X at 1 into A B C constructs C at 3, assigns B
            // to 2, then X to 1.
            new (data + count) T(std::move(data[count - 1]));
            for (size_type i = count - 1; i > index; --i) data[i] = std::move(data[i - 1]);
            data[index] = std::move(value);
        }
        ++count;
    }
    // `index` must be below size(): at size() the unsigned length of the move would wrap around.
    void erase(size_type index) {
        if constexpr (std::is_trivially_copyable_v<T>) {
            std::memmove(static_cast<void*>(data + index), data + index + 1, (count - index - 1) * sizeof(T));
            --count;
        } else {
            for (size_type i = index; i + 1 < count; ++i) data[i] = std::move(data[i + 1]);
            data[--count].~T();
        }
    }
    // Destroys the elements but keeps the capacity and any heap block for reuse.
    void clear() {
        while (count > 0) data[--count].~T();
    }

private:
    T* local() { return reinterpret_cast<T*>(slot); }
    // Moves the elements to a new block, so earlier pointers and iterators become invalid.
    // `wanted` must be at least the current count.
    void grow(size_type wanted) {
        T* bigger = static_cast<T*>(::operator new(wanted * sizeof(T)));
        for (size_type i = 0; i < count; ++i) {
            new (bigger + i) T(std::move(data[i]));
            data[i].~T();
        }
        if (data != local()) ::operator delete(data);
        data = bigger;
        capacity = UInt32(wanted);
    }

    alignas(T) unsigned char slot[sizeof(T)];
    T* data = local();
    UInt32 count = 0;
    UInt32 capacity = 1;
};

}  // namespace osg
