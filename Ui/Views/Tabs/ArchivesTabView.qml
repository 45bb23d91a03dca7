pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.Ui

// The library tab's content. The library grid fills it later; until then it stays empty.
Item {
    id: root

    required property ArchivesTab tab
}
