import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Harbory

// Chooses the window's screen; every screen reads the screen model and calls the controller.
Item {
    id: content
    readonly property string screen: AppContext.screens.screen

    Loader {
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
