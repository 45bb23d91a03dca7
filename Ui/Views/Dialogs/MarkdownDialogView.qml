pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// Release notes, licence and privacy texts. The dialog renders the Markdown into the viewer's document itself
// (raw HTML stays text, images are left out); links go to the browser only when they are http or https.
ContentDialogView {
    id: root

    readonly property MarkdownDialog markdown: root.dialog as MarkdownDialog

    ScrollView {
        id: scroller

        width: root.availableWidth
        implicitHeight: Math.min(viewer.implicitHeight, Math.max(120, (root.parent ? root.parent.height : 600) - 240))
        contentWidth: scroller.availableWidth

        TextEdit {
            id: viewer

            objectName: "MarkdownViewer"
            width: scroller.availableWidth
            readOnly: true
            selectByMouse: true
            textFormat: TextEdit.RichText
            wrapMode: TextEdit.Wrap
            color: Theme.textPrimary
            selectionColor: Theme.accent

            onLinkActivated: (link) => {
                if (root.markdown)
                    root.markdown.openLink(link);
            }
            Component.onCompleted: {
                if (root.markdown)
                    root.markdown.render(viewer.textDocument);
            }

            HoverHandler {
                cursorShape: viewer.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.IBeamCursor
            }
        }
    }
}
