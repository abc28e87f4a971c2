import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Harbory

RowLayout {
    readonly property var view: AppContext.screens.ready
    spacing: 12

    Card {
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.fillHeight: true
        RowLayout {
            Layout.fillWidth: true
            Label {
                text: qsTr("Source")
                color: Theme.secondaryText
                Layout.fillWidth: true
            }
            Button {
                objectName: "sourceButton"
                visible: view.sourceButton !== ""
                text: view.sourceButton
                flat: true
                onClicked: AppContext.exporter.library.chooseLibrary()
            }
        }
        RowLayout {
            spacing: 8
            Symbol { name: "photo.on.rectangle.angled"; size: 20 }
            Label {
                objectName: "sourceTitle"
                text: view.sourceTitle
                font.pixelSize: 18
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
        Label {
            objectName: "sourceSubtitle"
            visible: view.sourceSubtitle !== ""
            text: view.sourceSubtitle
            color: Theme.secondaryText
            // Wrapped rather than cut: its middle holds the size and its end the date.
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    Symbol { name: "arrow.right"; size: 18 }

    Card {
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.fillHeight: true
        RowLayout {
            Layout.fillWidth: true
            Label {
                text: qsTr("Destination")
                color: Theme.secondaryText
                Layout.fillWidth: true
            }
            Button {
                objectName: "destinationButton"
                visible: view.destinationButton !== ""
                text: view.destinationButton
                flat: true
                onClicked: AppContext.exporter.destination.chooseDestination()
            }
        }
        RowLayout {
            spacing: 8
            Symbol { name: "externaldrive"; size: 20 }
            Label {
                objectName: "destinationTitle"
                text: view.destinationTitle
                font.pixelSize: 18
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
        Label {
            objectName: "destinationPath"
            visible: view.destinationPath !== ""
            text: view.destinationPath
            color: Theme.secondaryText
            elide: Text.ElideMiddle
            Layout.fillWidth: true
        }
    }
}
