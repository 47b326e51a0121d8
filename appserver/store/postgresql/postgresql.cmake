# The PostgreSQL store in velun_appserver: its source, and its statements and migrations as resources
# (:/velun/store/postgresql/...). appserver/CMakeLists.txt includes this file after making the library.
target_sources(velun_appserver PRIVATE ${CMAKE_CURRENT_LIST_DIR}/postgresstore.cpp)
qt_add_resources(velun_appserver velun_store_postgresql_sql PREFIX /velun/store/postgresql
  BASE ${CMAKE_CURRENT_LIST_DIR} FILES
  ${CMAKE_CURRENT_LIST_DIR}/statements.sql
  ${CMAKE_CURRENT_LIST_DIR}/migrations/0001.sql ${CMAKE_CURRENT_LIST_DIR}/migrations/0002.sql
  ${CMAKE_CURRENT_LIST_DIR}/migrations/0003.sql ${CMAKE_CURRENT_LIST_DIR}/migrations/0004.sql)
