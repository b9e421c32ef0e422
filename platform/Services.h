// The SDK-like services the game calls (analytics, messaging, ads, remote configuration...),
// found by their interface type. Absent until the app or a test provides one.
#pragma once
#include <memory>
#include <typeindex>

namespace dl {

void* findService(std::type_index t);
void provideService(std::type_index t, std::shared_ptr<void> s);

template <class T>
T* service() { return static_cast<T*>(findService(typeid(T))); }

template <class T>
void provide(std::shared_ptr<T> s) { provideService(typeid(T), std::static_pointer_cast<void>(std::move(s))); }

}  // namespace dl
