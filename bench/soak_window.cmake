# The soak run of the window program (soak_window.cpp). Include it from the
# benchmark's CMakeLists when the window program is built:
#   if(NUVREL_GUI)
#     include(soak_window.cmake)
#   endif()
add_executable(nuvrel-soak-window ${CMAKE_CURRENT_LIST_DIR}/soak_window.cpp)
set_target_properties(nuvrel-soak-window PROPERTIES AUTOMOC ON)
target_link_libraries(nuvrel-soak-window PRIVATE ui mainicon)
