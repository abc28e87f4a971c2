import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Harbory

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    title: qsTr("Harbory")
    width: 900
    height: 720
    minimumWidth: 720
    minimumHeight: 520
    visible: true

    function showSettings() {
        settingsWindow.show()
        settingsWindow.raise()
        settingsWindow.requestActivate()
    }
    // One About window: opening it again brings the same one forward.
    function showAbout() {
        aboutWindow.show()
        aboutWindow.raise()
        aboutWindow.requestActivate()
    }

    menuBar: MenuBar {
        Menu {
            title: qsTr("Harbory")
            Action {
                text: qsTr("About Harbory")
                onTriggered: window.showAbout()
            }
            Action {
                text: qsTr("Settings…")
                shortcut: StandardKey.Preferences
                onTriggered: window.showSettings()
            }
            MenuSeparator {}
            Action {
                text: qsTr("Quit Harbory")
                shortcut: StandardKey.Quit
                onTriggered: Qt.quit()
            }
        }
    }

    Component.onCompleted: {
        if (AppContext.runsLaunchCheck)
            AppContext.exporter.runLaunchCheck()
    }

    ContentView {
        anchors.fill: parent
        anchors.margins: 20
    }

    Window {
        id: settingsWindow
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
        id: aboutWindow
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

    Choosers {}
}
