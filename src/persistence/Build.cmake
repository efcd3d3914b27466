# The helper for embedding data files into a
# program (ost_embed_resources) is made available to every later CMake file from here.
include(${PROJECT_SOURCE_DIR}/cmake/EmbedResources.cmake)
