import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Harbory

Pane {
    readonly property var view: AppContext.screens.settings
    padding: 20

    ColumnLayout {
        width: parent.width
        spacing: 14

        Label {
            text: qsTr("When a photo is edited")
            font.weight: Font.DemiBold
        }
        Repeater {
            model: view.choices
            RadioButton {
                id: choice
                required property var modelData
                required property int index
                readonly property bool chosen: AppContext.screens.resourcePolicy === modelData.policy
                objectName: "policyChoice" + index
                text: modelData.label
                // The controller alone decides which choice is shown: no group unchecks the
                // others, and the click's own toggle is replaced by the binding again at once.
                autoExclusive: false
                checked: chosen
                enabled: view.policyEnabled
                onClicked: {
                    AppContext.exporter.resourcePolicy = modelData.policy
                    checked = Qt.binding(() => choice.chosen)
                }
            }
        }
        Label {
            text: qsTr("“Both” never destroys anything: for edited photos it saves the original and the edited version side by side (e.g. IMG_1183.HEIC and IMG_1183_edited.HEIC). Unedited photos are always a single original file.")
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Label {
                    text: qsTr("Copy everything again")
                    font.weight: Font.DemiBold
                }
                Label {
                    text: qsTr("Forgets what was copied, so the next sync starts from scratch.")
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            Button {
                objectName: "resetButton"
                text: qsTr("Reset progress…")
                enabled: view.resetEnabled
                onClicked: resetDialog.open()
            }
        }
    }

    Dialog {
        id: resetDialog
        objectName: "resetDialog"
        title: qsTr("Reset progress?")
        modal: true
        x: 10
        y: 10
        width: 440
        contentHeight: resetWarning.implicitHeight
        Label {
            id: resetWarning
            objectName: "resetWarning"
            width: parent.width
            text: AppContext.screens.resetWarning
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "resetCancel"
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "resetConfirm"
                text: qsTr("Reset progress")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: {
                    AppContext.exporter.resetProgress()
                    resetDialog.close()
                }
            }
        }
    }
}
