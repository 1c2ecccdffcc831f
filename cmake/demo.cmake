# The six demo clips, made at build time into demo/ beside the executable. They are rebuilt only
# when missing or when their generator changes.
find_program(MONTAVO_DEMO_FFMPEG ffmpeg)
find_file(MONTAVO_DEMO_FONT DejaVuSans-Bold.ttf
          PATHS /usr/share/fonts/truetype/dejavu /usr/share/fonts/TTF /usr/share/fonts/dejavu
          NO_DEFAULT_PATH)

if(NOT MONTAVO_DEMO_FFMPEG)
  message(WARNING "ffmpeg not found: the demo clips are not built")
else()
  if(NOT MONTAVO_DEMO_FONT)
    message(WARNING "DejaVuSans-Bold.ttf not found: the demo clips carry no label")
    set(MONTAVO_DEMO_FONT "")
  endif()
  set(MONTAVO_DEMO_DIR ${CMAKE_BINARY_DIR}/demo)
  set(MONTAVO_DEMO_CLIPS)
  foreach(name IN ITEMS hook-1 hook-2 body-1 body-2 cta-1 cta-2)
    list(APPEND MONTAVO_DEMO_CLIPS ${MONTAVO_DEMO_DIR}/${name}.mp4)
  endforeach()
  add_custom_command(
    OUTPUT ${MONTAVO_DEMO_CLIPS}
    COMMAND bash ${CMAKE_SOURCE_DIR}/tools/make_demo_clips.sh ${MONTAVO_DEMO_FFMPEG} ${MONTAVO_DEMO_DIR}
            ${MONTAVO_DEMO_FONT}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_demo_clips.sh
    COMMENT "Making the demo clips"
    VERBATIM)
  add_custom_target(demo_clips ALL DEPENDS ${MONTAVO_DEMO_CLIPS})
endif()
