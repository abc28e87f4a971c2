import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Harbory
import "Keyboard.js" as Keyboard

// Chooses the window's screen; every screen reads the screen model and calls the controller.
// Enter and Return press the focused button or the screen's default one.
FocusScope {
    id: content
    readonly property string screen: AppContext.screens.screen
    focus: true

    Keys.onPressed: function(event) {
        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                && Keyboard.activate(Window.activeFocusItem, content))
            event.accepted = true
    }

    implicitHeight: screenLoader.implicitHeight
    Loader {
        id: screenLoader
        anchors.fill: parent
        sourceComponent: {
            switch (content.screen) {
            case "onboarding": return onboarding
            case "expandedActivity": return expanded
            case "complete": return complete
            default: return mainColumn
            }
        }
    }

    Component {
        id: onboarding
        OnboardingView {}
    }
    Component {
        id: expanded
        ExpandedActivity {}
    }
    Component {
        id: complete
        CompleteView {}
    }
    Component {
        id: mainColumn
        ColumnLayout {
            spacing: 18
            SourceDestinationRow {
                Layout.fillWidth: true
                // A layout fills by default; the spare height goes to the screen below.
                Layout.fillHeight: false
            }
            Loader {
                Layout.fillWidth: true
                Layout.fillHeight: true
                sourceComponent: content.screen === "syncing" ? syncing : ready
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: Theme.divider
            }
            Footer {
                Layout.fillWidth: true
            }
        }
    }
    Component {
        id: ready
        ReadyScreen {}
    }
    Component {
        id: syncing
        SyncingScreen {}
    }
}
