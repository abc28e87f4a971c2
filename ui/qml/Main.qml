import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Harbory

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    title: qsTr("Harbory")
    // Never larger than the screen, also at a scale of 2 on a small one: the page scrolls, so
    // the window may be shorter than the screens' content.
    width: Math.min(900, Screen.desktopAvailableWidth)
    height: Math.min(720, Screen.desktopAvailableHeight)
    minimumWidth: Math.min(720, Screen.desktopAvailableWidth)
    minimumHeight: Math.min(520, Screen.desktopAvailableHeight)
    visible: true

    // A secondary window opens over the middle of this one, so it is on the same screen and
    // whole on it whenever this one is.
    function centreOnWindow(shown) {
        if (shown.visible)
            return
        shown.x = window.x + Math.round((window.width - shown.width) / 2)
        shown.y = window.y + Math.max(0, Math.round((window.height - shown.height) / 3))
    }
    function showSettings() {
        centreOnWindow(settingsWindow)
        settingsWindow.show()
        settingsWindow.raise()
        settingsWindow.requestActivate()
    }
    function showFailures() {
        centreOnWindow(failuresWindow)
        failuresWindow.show()
        failuresWindow.raise()
        failuresWindow.requestActivate()
    }
    // Starts a check unless one runs, and shows its window.
    function showArchiveCheck() {
        if (AppContext.screens.archiveCheck.canStart)
            AppContext.exporter.checkArchive()
        centreOnWindow(archiveCheckWindow)
        archiveCheckWindow.show()
        archiveCheckWindow.raise()
        archiveCheckWindow.requestActivate()
    }
    // One About window: opening it again brings the same one forward.
    function showAbout() {
        centreOnWindow(aboutWindow)
        aboutWindow.show()
        aboutWindow.raise()
        aboutWindow.requestActivate()
    }

    // F10 or a lone Alt: the first menu opens under its title, for the keyboard to go on.
    function openMenu() {
        const title = menuBar.itemAt(0)
        if (title && title.menu) {
            // Down then reaches the first entry, as on every opening.
            title.menu.currentIndex = -1
            title.menu.popup(title, 0, title.height)
        }
    }

    // On the window rather than on the focused item: after the menu was used, the focus may
    // rest where no key handler sees the next F10 or Alt. A lone Alt also closes the open menu.
    Shortcut {
        sequence: "F10"
        onActivated: window.openMenu()
    }
    LoneAltKey {
        // Whether the menu was open when Alt went down (it may close itself on the press).
        property bool closes: false
        target: window
        onAltPressed: {
            const title = menuBar.itemAt(0)
            closes = !!(title && title.menu && title.menu.visible)
        }
        onActivated: {
            const title = menuBar.itemAt(0)
            if (!closes)
                window.openMenu()
            else if (title && title.menu)
                title.menu.close()
        }
    }

    menuBar: MenuBar {
        Menu {
            objectName: "appMenu"
            title: qsTr("Harbory")
            Action {
                text: qsTr("About Harbory")
                onTriggered: window.showAbout()
            }
            Action {
                objectName: "checkArchiveAction"
                text: qsTr("Check archive…")
                enabled: AppContext.screens.archiveCheck.canStart
                onTriggered: window.showArchiveCheck()
            }
            Action {
                text: qsTr("Settings…")
                shortcut: "Ctrl+,"
                onTriggered: window.showSettings()
            }
            MenuSeparator {}
            Action {
                text: qsTr("Quit Harbory")
                shortcut: "Ctrl+Q"
                // Through the window's close, which asks first while a sync runs.
                onTriggered: window.close()
            }
        }
    }

    onClosing: function(close) {
        if (AppContext.screens.syncRunning && !quitting) {
            close.accepted = false
            quitDialog.open()
        }
    }
    property bool quitting: false

    ConfirmDialog {
        id: quitDialog
        objectName: "quitDialog"
        title: qsTr("Stop syncing and quit?")
        preferredWidth: 420
        contentHeight: quitMessage.implicitHeight
        Label {
            id: quitMessage
            objectName: "quitMessage"
            width: parent.width
            text: qsTr("The files being copied are finished first. Next time, the sync picks up where it stopped.")
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            padding: 16
            background: null
            SecondaryButton {
                objectName: "quitKeepSyncing"
                text: qsTr("Keep syncing")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            SecondaryButton {
                objectName: "quitStop"
                text: qsTr("Stop and quit")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: {
                    quitDialog.close()
                    window.quitting = true
                    AppContext.exporter.run.stopThenQuit()
                }
            }
        }
    }

    Component.onCompleted: {
        if (AppContext.runsLaunchCheck)
            AppContext.exporter.runLaunchCheck()
    }

    // The screens keep a readable width in a large window, centred, and scroll rather than
    // squeeze their items over one another in a small one.
    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, content.implicitHeight + 40)
        // Dragging the page with the mouse is for touch screens; only a page taller than the
        // window moves at all.
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}
        ContentView {
            id: content
            width: Math.min(scroller.width - 40, 960)
            height: scroller.contentHeight - 40
            x: Math.round((scroller.width - width) / 2)
            y: 20
        }
    }

    Window {
        id: settingsWindow
        Shortcut {
            sequences: [StandardKey.Cancel, "Ctrl+W"]
            onActivated: settingsWindow.close()
        }
        objectName: "settingsWindow"
        title: qsTr("Settings")
        width: 460
        height: settingsView.implicitHeight
        minimumWidth: 460
        maximumWidth: 460
        SettingsView {
            id: settingsView
            width: parent.width
        }
    }

    Window {
        id: failuresWindow
        Shortcut {
            sequences: [StandardKey.Cancel, "Ctrl+W"]
            onActivated: failuresWindow.close()
        }
        objectName: "failuresWindow"
        title: qsTr("Didn't copy")
        width: 560
        height: 480
        minimumWidth: 420
        minimumHeight: 300
        FailuresView {
            anchors.fill: parent
            anchors.margins: 16
        }
    }

    Window {
        id: archiveCheckWindow
        Shortcut {
            sequences: [StandardKey.Cancel, "Ctrl+W"]
            onActivated: archiveCheckWindow.close()
        }
        objectName: "archiveCheckWindow"
        title: qsTr("Check archive")
        width: 560
        height: 480
        minimumWidth: 420
        minimumHeight: 300
        // A finished check's results are put away with its window; a running check goes on.
        onClosing: AppContext.exporter.dismissArchiveCheck()
        // A plain window is white whatever the theme; its background follows the palette.
        Rectangle {
            anchors.fill: parent
            color: archiveCheckView.palette.window
        }
        ArchiveCheckView {
            id: archiveCheckView
            anchors.fill: parent
            anchors.margins: 16
            onCloseRequested: archiveCheckWindow.close()
        }
    }

    Window {
        id: aboutWindow
        Shortcut {
            sequences: [StandardKey.Cancel, "Ctrl+W"]
            onActivated: aboutWindow.close()
        }
        objectName: "aboutWindow"
        title: qsTr("About Harbory")
        flags: Qt.Dialog
        width: 460
        height: aboutView.implicitHeight
        minimumWidth: width
        maximumWidth: width
        minimumHeight: height
        maximumHeight: height
        AboutView {
            id: aboutView
            width: parent.width
        }
    }

}
