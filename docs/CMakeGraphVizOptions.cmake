# SPDX-License-Identifier: Apache-2.0
# The library's targets only, for docs/layers.svg:
#   cp docs/CMakeGraphVizOptions.cmake build/default/ &&
#   cmake --graphviz=build/default/layers.dot build/default &&
#   sed "/^subgraph clusterLegend/,/^}/d" build/default/layers.dot | dot -Tsvg -o docs/layers.svg
set(GRAPHVIZ_GRAPH_NAME "findsharpframe")
set(GRAPHVIZ_EXTERNAL_LIBS OFF)
set(GRAPHVIZ_INTERFACE_LIBS ON)  # numeric/ is header-only
set(GRAPHVIZ_EXECUTABLES OFF)
set(GRAPHVIZ_MODULE_LIBS OFF)
set(GRAPHVIZ_GENERATE_PER_TARGET OFF)
set(GRAPHVIZ_GENERATE_DEPENDERS OFF)
set(GRAPHVIZ_IGNORE_TARGETS
  "^findsharp_(tool(_.*)?|recordings|render|astronaut_scene|face_scenes|blink_module|blinkdetector_code|platform_headers|test_support|test_(c_)?allocation_hook|parity_detector|fuzz.*|eyeopen_burst|platform_recording|hostprops|fake.*|pass_frames.*|tuning_files.*)$"
  "^findsharp_.*_(test|benchmark)$" "^GTest" "^benchmark" "fake_detector" "^findsharpframe_core$")
