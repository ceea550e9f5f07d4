/*
 * Instantiates a template under a parent and renames the result only when a name is given; a null
 * instance is handed back as it is.
 */
#include "platform/engine/SceneExtension.h"

namespace Kestro {

kb::engine::GameObject* SceneExtension::AddChildFromTemplate(kb::engine::GameObject* parent,
                                                             const kb::engine::ObjectTemplate& objTemplate,
                                                             const std::string& name) {
    kb::engine::GameObject* obj = objTemplate.Instantiate(parent);
    if (obj && !name.empty())
        obj->SetName(name);
    return obj;
}

} // namespace Kestro
