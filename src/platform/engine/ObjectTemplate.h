#pragma once
// Object templates: a description of an object tree with its components, instantiated under a parent.
// In bundles a template is a JSON entry:
//   {"name": "GameInit", "components": ["GameInit"], "children": [{"name": "...", ...}]}
// where component names are registered with RegisterComponent by the code that owns the classes.
// Code may also make a template from a builder function.
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/AssetBundle.h"
#include "platform/engine/Object.h"

namespace kb::engine {

class ObjectTemplate : public Asset {
public:
    using Builder = std::function<void(GameObject* root)>;
    using ComponentFactory = std::function<Component*(GameObject* obj)>;

    // nullptr (and a log line) when the bytes are not a template.
    static std::shared_ptr<ObjectTemplate> FromBytes(const std::string& name,
                                                     std::shared_ptr<const std::vector<uint8_t>> bytes);
    static std::shared_ptr<ObjectTemplate> FromBuilder(const std::string& name, Builder builder);

    // A new object tree made from the template, child of parent (or a root when parent is nullptr).
    // Unknown component names are logged and skipped.
    GameObject* Instantiate(GameObject* parent = nullptr) const;

    static void RegisterComponent(const std::string& typeName, ComponentFactory factory);
    template <class T> static void RegisterComponent(const std::string& typeName) {
        RegisterComponent(typeName, [](GameObject* o) -> Component* { return o->AddComponent<T>(); });
    }

    struct Node; // the parsed description

private:
    std::shared_ptr<Node> root_;
    Builder builder_;
};

} // namespace kb::engine
