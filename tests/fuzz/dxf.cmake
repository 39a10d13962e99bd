# The DXF targets: the whole reading path from a file's bytes, and the
# viewer's decoder of the reading child's record stream. Both feed the real
# drawing builder through the checks of DrawingCheck.h.
file(GLOB FUZZ_DXF_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/dxf/*.cpp)
file(GLOB FUZZ_DRAWING_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/drawing/*.cpp)
# The drawing pass clips what it hands on with the viewer's line clipper.
list(APPEND FUZZ_DRAWING_SOURCES ${CMAKE_SOURCE_DIR}/src/core/LineMath.cpp)
set(FUZZ_DXF_INCLUDES ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/src/drawing ${CMAKE_SOURCE_DIR}/src/core)

# Every fixture of the reader's tests is a seed of the file target too.
viewer_fuzz_target(dxf
  CORPORA ${CMAKE_SOURCE_DIR}/tests/fixtures/dxf
  SOURCES ${FUZZ_DIR}/fuzz_dxf.cpp ${FUZZ_DIR}/DrawingCheck.cpp
          ${FUZZ_DXF_SOURCES} ${FUZZ_DRAWING_SOURCES}
  INCLUDES ${FUZZ_DXF_INCLUDES}
  LIBS PkgConfig::DXFLIB)

viewer_fuzz_target(dxfstream
  SOURCES ${FUZZ_DIR}/fuzz_dxfstream.cpp ${FUZZ_DIR}/DrawingCheck.cpp
          ${FUZZ_DXF_SOURCES} ${FUZZ_DRAWING_SOURCES}
  INCLUDES ${FUZZ_DXF_INCLUDES}
  LIBS PkgConfig::DXFLIB)

# Not a test: regenerates corpus/dxfstream from DXF files (see its source).
add_executable(make_stream_seeds EXCLUDE_FROM_ALL ${FUZZ_DIR}/make_stream_seeds.cpp
               ${FUZZ_DXF_SOURCES})
target_include_directories(make_stream_seeds PRIVATE ${FUZZ_DXF_INCLUDES})
target_link_libraries(make_stream_seeds PRIVATE PkgConfig::DXFLIB)
