// A vector whose elements are left uninitialised when it is made or resized: for large
// buffers that threads then fill side by side, whose pages are so first touched by the
// threads that fill them, not all zeroed by one thread before.
#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

template <class T>
struct fill_later_allocator : std::allocator<T> {
    static_assert(std::is_trivially_default_constructible_v<T>);
    template <class U>
    struct rebind {
        using other = fill_later_allocator<U>;
    };
    fill_later_allocator() = default;
    template <class U>
    fill_later_allocator(const fill_later_allocator<U>&) noexcept {}

    template <class U>
    void construct(U* at) noexcept {
        ::new (static_cast<void*>(at)) U;  // default-initialised: left as it is
    }
    template <class U, class... Arguments>
    void construct(U* at, Arguments&&... arguments) {
        ::new (static_cast<void*>(at)) U(std::forward<Arguments>(arguments)...);
    }
};

template <class T>
using fill_later_vector = std::vector<T, fill_later_allocator<T>>;
