import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Harbory
import "Actions.js" as Actions

// The statistics, the verdict, the main button (or what replaces it) and the status line.
ColumnLayout {
    readonly property var view: AppContext.screens.ready
    spacing: 18

    LibraryProblemBox {
        visible: view.libraryProblem !== ""
        Layout.fillWidth: true
    }

    VerdictBar {
        objectName: "destinationProblem"
        visible: view.destinationProblem !== ""
        icon: "externaldrive.badge.questionmark"
        tint: "orange"
        text: view.destinationProblem
        Layout.fillWidth: true
    }

    RowLayout {
        spacing: 12
        Layout.fillWidth: true
        // The cards fill the row's height, not the row the window's.
        Layout.fillHeight: false
        Repeater {
            model: view.cards
            StatCard {
                required property var modelData
                required property int index
                objectName: "statCard" + index
                title: modelData.title
                value: modelData.value
                warning: modelData.warning
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }
        }
    }

    NotEnoughSpaceSection {
        visible: view.notEnoughSpace
        Layout.fillWidth: true
    }

    ProgressBar {
        objectName: "resumeBar"
        visible: !view.notEnoughSpace && view.showResumeBar
        value: view.resumeFraction
        Layout.fillWidth: true
    }

    Rectangle {
        objectName: "scanBox"
        visible: !view.notEnoughSpace && view.verdictKind === "scanning"
        implicitHeight: scanColumn.implicitHeight + 28
        radius: 10
        color: Theme.surface
        Layout.fillWidth: true
        ColumnLayout {
            id: scanColumn
            anchors.fill: parent
            anchors.margins: 14
            BusyIndicator {
                visible: view.scanIndeterminate
                running: visible
                implicitWidth: 24
                implicitHeight: 24
            }
            ProgressBar {
                visible: !view.scanIndeterminate
                value: view.scanFraction
                Layout.fillWidth: true
            }
            RowLayout {
                spacing: 10
                Symbol { name: "hourglass" }
                Label {
                    objectName: "scanText"
                    text: view.scanText
                    color: Theme.secondaryText
                    font.weight: Font.Medium
                }
            }
        }
    }

    VerdictBar {
        objectName: "verdictBar"
        visible: !view.notEnoughSpace && view.verdictKind === "bar"
        icon: view.verdict.icon
        tint: view.verdict.tint
        text: view.verdict.text
        Layout.fillWidth: true
    }

    ColumnLayout {
        visible: !view.notEnoughSpace && view.needsConfirmation
        spacing: 10
        Layout.fillWidth: true
        VerdictBar {
            icon: "exclamationmark.triangle.fill"
            tint: "orange"
            text: view.confirmationText
            Layout.fillWidth: true
        }
        PrimaryButton {
            objectName: "confirmButton"
            text: qsTr("Use this folder")
            icon.source: "image://symbol/checkmark.circle"
            Layout.fillWidth: true
            onClicked: AppContext.exporter.destination.confirmDestination()
        }
    }

    PrimaryButton {
        objectName: "mainButton"
        visible: !view.notEnoughSpace && !view.needsConfirmation
        // A name in the title keeps its "&"; the button would take it for a mnemonic.
        text: view.mainButtonTitle.replace(/&/g, "&&")
        icon.source: "image://symbol/icloud.and.arrow.down"
        font.pixelSize: 18
        font.bold: true
        enabled: view.mainButtonEnabled
        Layout.fillWidth: true
        // A sync starts only if the controller still allows it when the click arrives.
        onClicked: {
            if (view.mainButtonAction !== "run.startSync" || AppContext.exporter.canSync)
                Actions.perform(AppContext.exporter, view.mainButtonAction)
        }
    }

    ColumnLayout {
        visible: view.unreadableText !== ""
        spacing: 4
        Layout.alignment: Qt.AlignHCenter
        RowLayout {
            spacing: 8
            Layout.alignment: Qt.AlignHCenter
            Symbol { name: "exclamationmark.circle"; color: Theme.warning }
            Label {
                objectName: "readyUnreadableText"
                text: view.unreadableText
            }
        }
        Label {
            objectName: "readyUnreadableDetail"
            text: view.unreadableDetail
            color: Theme.secondaryText
            font.pixelSize: 12
            elide: Text.ElideMiddle
            Layout.maximumWidth: 640
            Layout.alignment: Qt.AlignHCenter
        }
    }

    RowLayout {
        visible: view.failuresText !== ""
        spacing: 8
        Layout.alignment: Qt.AlignHCenter
        Symbol { name: "exclamationmark.circle"; color: Theme.warning }
        Label {
            objectName: "readyFailuresText"
            text: view.failuresText
        }
        Button {
            objectName: "readyShowFailures"
            text: qsTr("Show list…")
            flat: true
            onClicked: ApplicationWindow.window.showFailures()
        }
    }

    Label {
        objectName: "statusLine"
        visible: view.statusLine !== ""
        text: view.statusLine
        color: Theme.secondaryText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }

    Label {
        objectName: "lastAutomaticSync"
        visible: text !== ""
        text: AppContext.automation.lastRunText
        color: Theme.secondaryText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        Component.onCompleted: AppContext.automation.refresh()
    }

    Item { Layout.fillHeight: true }
}
