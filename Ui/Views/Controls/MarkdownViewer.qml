pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.Ui

// Markdown from outside the program (release notes) shown read-only in the page's flow: rendered into the
// viewer's own document, never taken as markup; its http and https links open in the browser.
TextEdit {
    id: root

    property string markdown: ""

    readOnly: true
    selectByMouse: true
    textFormat: TextEdit.RichText
    wrapMode: TextEdit.Wrap
    color: Theme.textPrimary
    selectionColor: Theme.accent

    MarkdownText {
        id: renderer
    }

    onMarkdownChanged: renderer.render(root.textDocument, root.markdown)
    Component.onCompleted: renderer.render(root.textDocument, root.markdown)
    onLinkActivated: (link) => renderer.openLink(link)

    HoverHandler {
        cursorShape: root.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.IBeamCursor
    }
}
