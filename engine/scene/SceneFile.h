// Scene data: object trees written as JSON in assets/, built through the registry, so a scene file
// names components, fields and operations exactly as the code does.
//
//   {"objects": [ OBJECT... ], "templates": [ OBJECT... ]}
//   OBJECT = {"id": "...", "name": "...", "tag": "...", "active": true,
//             "position": [x,y,z], "euler": [x,y,z] | "rotation": [x,y,z,w], "scale": [x,y,z],
//             "rect": {"anchorMin": [..], "anchorMax": [..], "pivot": [..], "pos": [..], "size": [..]},
//             "components": [{"type": "Text", "id": "...", "enabled": true, "fields": {...}}],
//             "children": [ OBJECT... ],
//             "points": {"name": "WP", "first": 1, "positions": {"f32": ...}}}
//          | {"include": "file.json", ...overrides of id, name, tag, active, position, euler, rotation, scale}
//   field values: numbers, texts, booleans, [numbers] for vectors and colours, arrays for lists,
//   objects for records, {"ref": "id"} (an object, a component id, or the object's first component
//   of the field's type; "component": "Type" picks another), and for events
//   [{"target": "id", "call": "Type.Operation", "args": [...]}]. A long list of numbers (a
//   terrain's heights) may be written {"f32": "..."}: base64 of little-endian 32-bit floats, or
//   {"f32": {"file": "name.f32", "offset": B, "count": N}}: N such floats from byte B of a binary
//   file beside the scene file. "points" adds children after the others, named WP1, WP2, ... (from
//   "first", 0 when left out), at the list's positions, three numbers to each: a path's waypoints.
// Ids are looked up in the file that uses them first, then in the files around it, then in the
// files loaded earlier while building the same scene.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/storage/AssetsDir.h"

namespace dl {

class GameObject;

namespace SceneFile {
// Builds the file's objects into the active scene (call inside a scene builder). On a bad file
// it logs what is wrong, builds nothing more and returns false.
bool load(const std::filesystem::path& file);
bool loadText(std::string_view json, const std::filesystem::path& baseDir);
// Forgets the ids of the scene built before (the engine calls it before each scene build).
void beginScene();
// The object with this id from the last load (for builders that wire code-made parts).
GameObject* lastLoaded(const std::string& id);
}  // namespace SceneFile


}  // namespace dl
