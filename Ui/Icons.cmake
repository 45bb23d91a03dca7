# The Fluent System Icons (MIT, npm package @fluentui/svg-icons, pinned in third_party/icons) that the views
# draw, one name per file of the package's icons/ folder without ".svg". Ui/Resources/Glyphs.cpp maps the
# symbol-font codes onto these names: keep the two lists in step.
set(TAVREL_ICON_NAMES
    add_20_regular
    apps_list_20_regular
    arrow_autofit_width_20_regular
    arrow_bidirectional_up_down_20_regular
    arrow_clockwise_20_regular
    arrow_download_20_regular
    arrow_import_20_regular
    arrow_left_20_regular
    arrow_next_20_regular
    arrow_reset_20_regular
    arrow_sort_20_regular
    arrow_sync_20_regular
    arrow_sync_circle_20_regular
    arrow_upload_20_regular
    book_open_20_regular
    bookmark_20_regular
    bookmark_off_20_regular
    bot_20_regular
    broom_20_regular
    bug_20_regular
    caret_left_20_regular
    caret_right_20_regular
    chevron_down_20_regular
    chevron_left_20_regular
    chevron_right_20_regular
    chevron_up_20_regular
    color_20_regular
    copy_20_regular
    database_20_regular
    delete_20_regular
    dismiss_20_regular
    document_arrow_right_20_regular
    document_checkmark_20_regular
    document_one_page_multiple_20_regular
    document_text_20_regular
    edit_20_regular
    eye_20_regular
    eye_off_20_regular
    flash_20_regular
    folder_20_regular
    folder_open_20_regular
    folder_sync_20_regular
    full_screen_maximize_20_regular
    full_screen_minimize_20_regular
    grid_20_regular
    heart_20_regular
    history_20_regular
    image_20_regular
    image_multiple_20_regular
    image_off_20_regular
    info_20_regular
    keyboard_20_regular
    library_20_regular
    list_20_regular
    more_horizontal_20_regular
    next_20_regular
    open_20_regular
    options_20_regular
    panel_right_20_regular
    people_20_regular
    person_20_regular
    person_swap_20_regular
    plug_connected_20_regular
    previous_20_regular
    puzzle_piece_20_regular
    reading_mode_mobile_20_regular
    save_20_regular
    search_20_regular
    server_20_regular
    settings_20_regular
    star_20_regular
    star_line_horizontal_3_20_regular
    star_off_20_regular
    tag_20_regular
    tag_multiple_20_regular
    tag_search_20_regular
    tasks_app_20_regular
    text_direction_horizontal_rtl_20_regular
    text_sort_ascending_20_regular
    toolbox_20_regular
    zoom_in_20_regular
)

set(TAVREL_ICON_PACKAGE ${CMAKE_SOURCE_DIR}/third_party/icons/node_modules/@fluentui/svg-icons)
if(NOT EXISTS ${TAVREL_ICON_PACKAGE}/icons)
    message(FATAL_ERROR "The icon set is missing (${TAVREL_ICON_PACKAGE}): run scripts/install-deps")
endif()

# Copied into the build tree so the resource paths are just the file names.
set(TAVREL_ICON_FILES)
foreach(name IN LISTS TAVREL_ICON_NAMES)
    set(icon ${TAVREL_ICON_PACKAGE}/icons/${name}.svg)
    if(NOT EXISTS ${icon})
        message(FATAL_ERROR "The icon set has no ${name}.svg: check the package version in third_party/icons")
    endif()
    configure_file(${icon} ${CMAKE_CURRENT_BINARY_DIR}/Icons/${name}.svg COPYONLY)
    list(APPEND TAVREL_ICON_FILES ${CMAKE_CURRENT_BINARY_DIR}/Icons/${name}.svg)
endforeach()

qt_add_resources(TavrelUi "icons"
    PREFIX /Tavrel/Ui/Icons
    BASE ${CMAKE_CURRENT_BINARY_DIR}/Icons
    FILES ${TAVREL_ICON_FILES}
)
