#pragma once
// The store of managed states, one value per type.
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace trama {

// The readable full name of a type, as the state store reports it.
std::string type_name(const std::type_info&);

class StateStore {
 public:
  // Stores the value under its type; answers false, dropping the value, if the type is held.
  template <class T>
  bool set(T value) {
    auto [it, inserted] = states_.try_emplace(std::type_index(typeid(T)));
    if (inserted) it->second = std::make_shared<T>(std::move(value));
    return inserted;
  }
  template <class T>
  T* get() const {
    auto it = states_.find(std::type_index(typeid(T)));
    return it == states_.end() ? nullptr : static_cast<T*>(it->second.get());
  }
  std::size_t size() const { return states_.size(); }

 private:
  std::map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace trama
