# The browser build (emcmake cmake --preset emscripten, driven by scripts/web): the libraries
# come from the web builds that scripts/web keeps in its cache (TRUCKGAME_WEB_PREFIX), the
# header-only ones from the Debian packages (TRUCKGAME_WEB_HEADERS). The same targets as the
# native build are made, so the engine, the game and the app build from the same lists.
set(TRUCKGAME_WEB_PREFIX "" CACHE PATH "Where scripts/web installed SDL2, SDL2_mixer, Bullet, Recast")
set(TRUCKGAME_WEB_HEADERS "" CACHE PATH "nlohmann/, stb/ and tiny_gltf.h for the web build")
option(TRUCKGAME_WEB_NAV "Recast/Detour were built for the web" ON)
if(NOT TRUCKGAME_WEB_PREFIX OR NOT TRUCKGAME_WEB_HEADERS)
  message(FATAL_ERROR "The web build is made by scripts/web (it builds the libraries first)")
endif()

# Code and link flags every part shares: exceptions are caught as natively.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${TRUCKGAME_WEB_HEADERS})
add_library(Threads::Threads INTERFACE IMPORTED)
add_library(OpenGL::GL INTERFACE IMPORTED)
set(STB_INCLUDE_DIR ${TRUCKGAME_WEB_HEADERS}/stb)

add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 INTERFACE ${TRUCKGAME_WEB_PREFIX}/include/SDL2)
target_link_libraries(PkgConfig::SDL2 INTERFACE ${TRUCKGAME_WEB_PREFIX}/lib/libSDL2.a)
add_library(PkgConfig::SDL2_MIXER INTERFACE IMPORTED)
target_link_libraries(PkgConfig::SDL2_MIXER INTERFACE ${TRUCKGAME_WEB_PREFIX}/lib/libSDL2_mixer.a
                      PkgConfig::SDL2)

set(BULLET_INCLUDE_DIRS ${TRUCKGAME_WEB_PREFIX}/include/bullet)
set(BULLET_LIBRARIES ${TRUCKGAME_WEB_PREFIX}/lib/libBulletDynamics.a
                     ${TRUCKGAME_WEB_PREFIX}/lib/libBulletCollision.a
                     ${TRUCKGAME_WEB_PREFIX}/lib/libLinearMath.a)
if(TRUCKGAME_WEB_NAV)
  set(RECAST_INCLUDE_DIR ${TRUCKGAME_WEB_PREFIX}/include/recastnavigation)
  set(RECAST_LIB ${TRUCKGAME_WEB_PREFIX}/lib/libRecast.a)
  set(DETOUR_LIB ${TRUCKGAME_WEB_PREFIX}/lib/libDetour.a)
  set(DETOUR_CROWD_LIB ${TRUCKGAME_WEB_PREFIX}/lib/libDetourCrowd.a)
else()
  set(RECAST_INCLUDE_DIR ${TRUCKGAME_WEB_HEADERS})
  set(RECAST_LIB "")
  set(DETOUR_LIB "")
  set(DETOUR_CROWD_LIB "")
endif()

# After the targets exist: the page around the game, its data, and what differs in a browser.
function(truckgame_web_page)
  set(web ${CMAKE_SOURCE_DIR}/web)
  if(NOT TRUCKGAME_WEB_NAV)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/src/engine/nav/nav_mesh.cpp
                                ${CMAKE_SOURCE_DIR}/src/engine/nav/crowd.cpp
                                PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(engine PRIVATE ${web}/no_navigation.cpp)
    target_include_directories(engine PRIVATE ${CMAKE_SOURCE_DIR}/src)
    set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/app/browser_loop.cpp APPEND PROPERTY
                 COMPILE_DEFINITIONS TRUCKGAME_NO_NAVIGATION)
  endif()
  # The data files are preloaded into the page's file system at /data.
  set_source_files_properties(${CMAKE_SOURCE_DIR}/src/engine/data_dir.cpp PROPERTIES
                              COMPILE_DEFINITIONS TRUCKGAME_DATA_DIR="/data")
  set_target_properties(truckgame PROPERTIES OUTPUT_NAME index SUFFIX ".html")
  target_link_options(truckgame PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=134217728 -sFORCE_FILESYSTEM=1 -lidbfs.js
    -sEXIT_RUNTIME=0 -sMINIFY_HTML=0 -sENVIRONMENT=web
    "-sEXPORTED_RUNTIME_METHODS=['FS','ccall']"
    # What SDL's own browser code calls (sound resumes on the first touch or key).
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web}/sdl_library_funcs.json
    --preload-file ${CMAKE_SOURCE_DIR}/data@/data
    --shell-file ${web}/shell.html
    --pre-js ${web}/pre.js
    --js-library ${web}/drawing_buffer.js)
  set_property(TARGET truckgame APPEND PROPERTY LINK_DEPENDS ${web}/shell.html ${web}/pre.js
                                                    ${web}/drawing_buffer.js
                                                    ${web}/page.css ${web}/page.js)
  # The page's other files beside it.
  add_custom_command(TARGET truckgame POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${web}/page.css ${web}/page.js
            $<TARGET_FILE_DIR:truckgame>)
endfunction()
