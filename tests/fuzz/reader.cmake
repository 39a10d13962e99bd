# The reader target: the whole reading path from a file's bytes into the real
# drawing builder through the checks of DrawingCheck.h.
file(GLOB FUZZ_DXF_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/dxf/*.cpp
     ${CMAKE_SOURCE_DIR}/src/readers/*.cpp)
file(GLOB FUZZ_DRAWING_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/drawing/*.cpp)
# The drawing pass clips what it hands on with the viewer's line clipper.
list(APPEND FUZZ_DRAWING_SOURCES ${CMAKE_SOURCE_DIR}/src/core/LineMath.cpp)
set(FUZZ_DXF_INCLUDES ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/src/drawing ${CMAKE_SOURCE_DIR}/src/core)

# Every fixture of the reader's tests is a seed of the target too.
viewer_fuzz_target(reader
  CORPORA ${CMAKE_SOURCE_DIR}/tests/fixtures/dxf
  SOURCES ${FUZZ_DIR}/fuzz_reader.cpp ${FUZZ_DIR}/DrawingCheck.cpp
          ${FUZZ_DXF_SOURCES} ${FUZZ_DRAWING_SOURCES}
  INCLUDES ${FUZZ_DXF_INCLUDES})

