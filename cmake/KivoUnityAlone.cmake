# Files that keep a name of their own (in an anonymous namespace, static, or a
# macro) which another file of the same library or test program also keeps, and
# files that define a macro for the headers they include (which a file before
# them in a batch would have included already): under KIVO_UNITY (the sanitizer
# tree) they compile alone, not in a batch. A file whose batch fails with a
# redefinition goes here (or its name changes). So do files whose code the
# window-free tools must not link (a program takes in whole objects): the
# IDE's own settings and what reads them.
set(KIVO_UNITY_ALONE
  DriverMetadataTest.cpp
  ESP32PathsTest.cpp
  http_client.cpp
  led_module.cpp
  McpProjectToolsTest.cpp
  McpReferenceTest.cpp
  McpServerTest.cpp
  MidiFixturesTest.cpp
  MusicCompilerTest.cpp
  MusicEditorWindowTest.cpp
  PartitionTableTest.cpp
  SceneCanvasSnapTest.cpp
  SceneGenTest.cpp
  ScenePlacementPreviewTest.cpp
  SceneRefWalkerTest.cpp
  SceneRoutesTest.cpp
  sha256.cpp
  test_core_natives_random.cpp
  test_deep_input.cpp
  test_draw.cpp
  test_fuser.cpp
  test_loop_lines.cpp
  test_map_draw.cpp
  test_math.cpp
  test_methods_collections.cpp
  test_mqtt_client.cpp
  test_mqtt_fake_broker.cpp
  test_out_of_memory.cpp
  test_parser_statements.cpp
  test_scanner.cpp
  test_session.cpp
  test_variable_node.cpp
  test_variables.cpp
  test_watched.cpp
  test_window_xvfb.cpp
  test_world_step.cpp
  test_writer.cpp
  uCodeCompletionCore.cpp
  uESP32Board.cpp
  uESP32Paths.cpp
  uHoverHint.cpp
  uIdeConfig.cpp
  uMcpDebug.cpp
  uMcpFileChanges.cpp
  uMcpResources.cpp
  uMcpTools.cpp
  uProjectManager.cpp
  uSceneTypesValues.cpp
  uSignatureHint.cpp
  uTilemapEditor.cpp
  uUpdateChecker.cpp
)
