#pragma once
// Small helpers on the object model.
#include <string>

#include "platform/engine/Object.h"
#include "platform/engine/ObjectTemplate.h"

namespace Kestro {

class SceneExtension {
public:
    // A new instance of the template as a child of parent, named `name` when one is given.
    static kb::engine::GameObject* AddChildFromTemplate(kb::engine::GameObject* parent,
                                                        const kb::engine::ObjectTemplate& objTemplate,
                                                        const std::string& name = "");
    // The object's component of type T, added first when missing.
    template <class T> static T* GetOrAddComponent(kb::engine::GameObject* obj) {
        if (auto* t = obj->GetComponent<T>())
            return t;
        return obj->AddComponent<T>();
    }
};

} // namespace Kestro
