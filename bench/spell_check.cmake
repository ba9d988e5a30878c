add_executable(bench_spell_check EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_spell_check.cpp)
target_link_libraries(bench_spell_check PRIVATE ravlen_ui PkgConfig::HUNSPELL)
