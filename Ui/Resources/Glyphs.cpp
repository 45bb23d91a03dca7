#include "Ui/Resources/Glyphs.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace Tavrel::Ui::Resources {

namespace {

struct GlyphIcon
{
    int glyph;
    const char *name;
};

// Sorted by code. The codes are those of the symbol font (its named symbols sit in 0xE100-0xE1FF, the
// other glyphs above 0xE700); each maps to the Fluent System Icon of the same meaning.
constexpr std::array kGlyphIcons{
    GlyphIcon{0xE104, "edit_20_regular"},                     // Edit
    GlyphIcon{0xE106, "dismiss_20_regular"},                  // Clear
    GlyphIcon{0xE107, "delete_20_regular"},                   // Delete
    GlyphIcon{0xE109, "add_20_regular"},                      // Add
    GlyphIcon{0xE10C, "more_horizontal_20_regular"},          // More
    GlyphIcon{0xE113, "star_20_regular"},                     // Favorite
    GlyphIcon{0xE115, "settings_20_regular"},                 // Setting
    GlyphIcon{0xE118, "arrow_download_20_regular"},           // Download
    GlyphIcon{0xE11A, "search_20_regular"},                   // Find
    GlyphIcon{0xE149, "arrow_clockwise_20_regular"},          // Refresh
    GlyphIcon{0xE151, "arrow_import_20_regular"},             // ImportAll
    GlyphIcon{0xE158, "image_20_regular"},                    // Pictures
    GlyphIcon{0xE16F, "copy_20_regular"},                     // Copy
    GlyphIcon{0xE195, "star_off_20_regular"},                 // UnFavorite
    GlyphIcon{0xE1A3, "zoom_in_20_regular"},                  // Zoom
    GlyphIcon{0xE1D3, "library_20_regular"},                  // Library
    GlyphIcon{0xE1D8, "full_screen_minimize_20_regular"},     // BackToWindow
    GlyphIcon{0xE1D9, "full_screen_maximize_20_regular"},     // FullScreen
    GlyphIcon{0xE1DF, "folder_sync_20_regular"},              // SyncFolder
    GlyphIcon{0xE70D, "chevron_down_20_regular"},             // fold out an expander
    GlyphIcon{0xE70E, "chevron_up_20_regular"},               // fold an expander in
    GlyphIcon{0xE710, "add_20_regular"},                      // plus sign
    GlyphIcon{0xE711, "dismiss_20_regular"},                  // cross (close a tab)
    GlyphIcon{0xE712, "more_horizontal_20_regular"},          // three dots
    GlyphIcon{0xE713, "settings_20_regular"},                 // settings
    GlyphIcon{0xE716, "people_20_regular"},                   // profiles
    GlyphIcon{0xE71D, "apps_list_20_regular"},                // vertical tabs
    GlyphIcon{0xE71E, "zoom_in_20_regular"},                  // zoom
    GlyphIcon{0xE721, "search_20_regular"},                   // search
    GlyphIcon{0xE728, "star_line_horizontal_3_20_regular"},   // bookmarks (favourites list)
    GlyphIcon{0xE72B, "arrow_left_20_regular"},               // back
    GlyphIcon{0xE734, "star_20_regular"},                     // bookmarked archives
    GlyphIcon{0xE736, "reading_mode_mobile_20_regular"},      // reader
    GlyphIcon{0xE748, "person_swap_20_regular"},              // profile switch
    GlyphIcon{0xE74C, "bot_20_regular"},                      // background worker
    GlyphIcon{0xE74E, "save_20_regular"},                     // database backup
    GlyphIcon{0xE75C, "broom_20_regular"},                    // clear the new flags
    GlyphIcon{0xE761, "arrow_next_20_regular"},               // next archive
    GlyphIcon{0xE76B, "chevron_left_20_regular"},             // previous page
    GlyphIcon{0xE76C, "chevron_right_20_regular"},            // opens a page
    GlyphIcon{0xE773, "tag_search_20_regular"},               // suggested tags
    GlyphIcon{0xE77B, "person_20_regular"},                   // a person
    GlyphIcon{0xE78B, "document_arrow_right_20_regular"},     // open the reader at once
    GlyphIcon{0xE790, "color_20_regular"},                    // theme, colours
    GlyphIcon{0xE7B3, "eye_20_regular"},                      // reveal the API key
    GlyphIcon{0xE7C5, "arrow_reset_20_regular"},              // reset the search cache
    GlyphIcon{0xE83B, "server_20_regular"},                   // server
    GlyphIcon{0xE892, "previous_20_regular"},                 // first page
    GlyphIcon{0xE893, "next_20_regular"},                     // last page
    GlyphIcon{0xE894, "dismiss_20_regular"},                  // clear
    GlyphIcon{0xE895, "arrow_sync_20_regular"},               // updates
    GlyphIcon{0xE896, "arrow_download_20_regular"},           // download
    GlyphIcon{0xE898, "arrow_upload_20_regular"},             // upload
    GlyphIcon{0xE89A, "book_open_20_regular"},                // two pages
    GlyphIcon{0xE8A7, "open_20_regular"},                     // open in a new window
    GlyphIcon{0xE8B7, "folder_20_regular"},                   // categories, folders
    GlyphIcon{0xE8B9, "image_multiple_20_regular"},           // thumbnails
    GlyphIcon{0xE8C4, "document_one_page_multiple_20_regular"}, // vertical reader
    GlyphIcon{0xE8C8, "copy_20_regular"},                     // deduplicator
    GlyphIcon{0xE8CB, "arrow_sort_20_regular"},               // sort order
    GlyphIcon{0xE8CD, "image_off_20_regular"},                // missing image
    GlyphIcon{0xE8D7, "plug_connected_20_regular"},           // connect on start-up
    GlyphIcon{0xE8DE, "folder_open_20_regular"},              // profiles location
    GlyphIcon{0xE8EC, "tag_20_regular"},                      // tags
    GlyphIcon{0xE8F7, "arrow_sync_20_regular"},               // bookmark synchronisation
    GlyphIcon{0xE932, "tag_multiple_20_regular"},             // bulk editor
    GlyphIcon{0xE945, "flash_20_regular"},                    // animations
    GlyphIcon{0xE946, "info_20_regular"},                     // about
    GlyphIcon{0xE9A6, "arrow_autofit_width_20_regular"},      // fit to width
    GlyphIcon{0xE9F3, "arrow_sync_circle_20_regular"},        // automatic updates
    GlyphIcon{0xE9F5, "tasks_app_20_regular"},                // batch tagging
    GlyphIcon{0xEA5B, "text_direction_horizontal_rtl_20_regular"}, // right to left
    GlyphIcon{0xEA86, "puzzle_piece_20_regular"},             // plug-ins
    GlyphIcon{0xEB4F, "bookmark_off_20_regular"},             // remove a bookmark
    GlyphIcon{0xEB50, "bookmark_20_regular"},                 // bookmark reminder
    GlyphIcon{0xEB51, "heart_20_regular"},                    // donations
    GlyphIcon{0xEBE8, "bug_20_regular"},                      // crash reports
    GlyphIcon{0xEC42, "panel_right_20_regular"},              // tags pop-up location
    GlyphIcon{0xEC7A, "toolbox_20_regular"},                  // tools
    GlyphIcon{0xECA5, "grid_20_regular"},                     // card style
    GlyphIcon{0xECE7, "arrow_bidirectional_up_down_20_regular"}, // scroll to change the page
    GlyphIcon{0xED1A, "eye_off_20_regular"},                  // hide the API key again
    GlyphIcon{0xEDD9, "caret_left_20_regular"},               // scroll the tab strip left
    GlyphIcon{0xEDDA, "caret_right_20_regular"},              // scroll the tab strip right
    GlyphIcon{0xEE94, "document_text_20_regular"},            // logs
    GlyphIcon{0xF0E2, "list_20_regular"},                     // compact bookmarks
    GlyphIcon{0xF168, "text_sort_ascending_20_regular"},      // default sort of a search
    GlyphIcon{0xF210, "keyboard_20_regular"},                 // keyboard scrolling
    GlyphIcon{0xF5EF, "database_20_regular"},                 // incremental caching
    GlyphIcon{0xF738, "history_20_regular"},                  // restore the last session
    GlyphIcon{0xF7BB, "document_checkmark_20_regular"},       // mark as read
    GlyphIcon{0xF8A6, "options_20_regular"},                  // general settings
};

constexpr bool sortedByGlyph()
{
    for (std::size_t i = 1; i < kGlyphIcons.size(); ++i) {
        if (kGlyphIcons[i - 1].glyph >= kGlyphIcons[i].glyph)
            return false;
    }
    return true;
}
static_assert(sortedByGlyph(), "the glyph table is looked up by binary search");

const GlyphIcon *find(int glyph)
{
    const auto *found = std::lower_bound(kGlyphIcons.begin(), kGlyphIcons.end(), glyph,
                                         [](const GlyphIcon &entry, int code) { return entry.glyph < code; });
    return found != kGlyphIcons.end() && found->glyph == glyph ? found : nullptr;
}

} // namespace

QString Glyphs::iconName(int glyph)
{
    const GlyphIcon *entry = find(glyph);
    return entry ? QString::fromLatin1(entry->name) : QString();
}

QUrl Glyphs::source(int glyph)
{
    const GlyphIcon *entry = find(glyph);
    if (!entry)
        return {};
    return QUrl(QStringLiteral("qrc:/Tavrel/Ui/Icons/") + QLatin1StringView(entry->name)
                + QStringLiteral(".svg"));
}

QList<int> Glyphs::glyphs()
{
    QList<int> codes;
    codes.reserve(static_cast<qsizetype>(kGlyphIcons.size()));
    std::transform(kGlyphIcons.begin(), kGlyphIcons.end(), std::back_inserter(codes),
                   [](const GlyphIcon &entry) { return entry.glyph; });
    return codes;
}

} // namespace Tavrel::Ui::Resources
