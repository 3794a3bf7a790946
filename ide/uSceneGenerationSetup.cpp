/*
 * Hands the scene code generator the ESP32 store's I2C bus lookup.
 */
#include "uSceneGenerationSetup.h"

#include "boards/uESP32DeviceStore.h"
#include "scenes/codegen/uSceneCodeGen.h"

void SetUpSceneGeneration() { uSceneCodeGen::SetI2CBusLookup(uESP32DeviceStore::FindI2CBusForChip); }
