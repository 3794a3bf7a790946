// The tool catalogue kivo-mcp serves for "tools/list": 65 tool records in the
// protocol's tool shape. The names are also the only ones KivoIDE's pipe
// server accepts, and the argument keys are what its tools read.
#pragma once

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <string>

namespace kivo::mcp {

using Json = nlohmann::ordered_json;

inline constexpr int kToolCount = 65;

// The whole catalogue, built afresh: an array of tool records in their order.
Json BuildTools();

// {"type": type, "description": description}
Json PropSchema(const char* type, const char* description);

// A tool record; takes the properties object. Read-only tools get only
// "readOnlyHint"; the others also "destructiveHint": false.
Json ToolSchema(const char* name, const char* description, Json properties, bool readOnly);

// Adds "required" to the record's input schema.
Json& SetRequired(Json& tool, std::initializer_list<const char*> names);

// The shared property sets, appended to a properties object.
void SceneObjectFields(Json& properties);
void PlaceFields(Json& properties);
void MapSettingsFields(Json& properties);
void LayerFields(Json& properties);

// The paragraph "initialize" sends as its "instructions".
const std::string& InstructionsText();

}  // namespace kivo::mcp
