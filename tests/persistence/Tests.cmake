# Embedded test data for the resource streams.
ost_embed_resources(${name} RESOURCES
  GREETING TEXT ${CMAKE_CURRENT_SOURCE_DIR}/data/persistence/greeting.txt
  42 RCDATA ${CMAKE_CURRENT_SOURCE_DIR}/data/persistence/greeting.txt)
