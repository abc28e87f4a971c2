import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Harbory

Pane {
    readonly property var view: AppContext.screens.settings
    readonly property var automation: AppContext.automation
    padding: 20
    // Radio buttons, check boxes and the time field take their fill from here (see Theme.field).
    palette.base: Theme.field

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
            SecondaryButton {
                objectName: "resetButton"
                text: qsTr("Reset progress…")
                enabled: view.resetEnabled
                onClicked: resetDialog.open()
            }
        }
        Label {
            text: qsTr("Syncing on its own")
            font.weight: Font.DemiBold
        }
        RowLayout {
            spacing: 8
            CheckBox {
                objectName: "dailySyncCheck"
                text: qsTr("Sync every day at")
                checked: automation.dailyEnabled
                onClicked: {
                    automation.setDaily(checked, dailyTime.text)
                    checked = Qt.binding(() => automation.dailyEnabled)
                }
            }
            TextField {
                id: dailyTime
                objectName: "dailyTimeField"
                text: automation.dailyTime
                placeholderText: "09:00"
                inputMethodHints: Qt.ImhTime
                Accessible.name: qsTr("Time of the daily sync")
                Layout.preferredWidth: 72
                onEditingFinished: {
                    if (automation.dailyEnabled && text !== automation.dailyTime)
                        automation.setDaily(true, text)
                }
            }
        }
        CheckBox {
            objectName: "diskSyncCheck"
            text: qsTr("Sync when the backup disk is connected")
            checked: automation.syncWhenConnected
            onClicked: {
                automation.setSyncWhenConnected(checked)
                checked = Qt.binding(() => automation.syncWhenConnected)
            }
        }
        CheckBox {
            objectName: "notifySuccessCheck"
            text: qsTr("Also notify me when an automatic sync succeeds")
            checked: automation.notifyOnSuccess
            onClicked: {
                automation.setNotifyOnSuccess(checked)
                checked = Qt.binding(() => automation.notifyOnSuccess)
            }
        }
        Label {
            objectName: "automationProblem"
            visible: text !== ""
            text: automation.problem
            color: Theme.danger
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    ConfirmDialog {
        id: resetDialog
        objectName: "resetDialog"
        title: qsTr("Reset progress?")
        preferredWidth: 440
        contentHeight: resetWarning.implicitHeight
        Label {
            id: resetWarning
            objectName: "resetWarning"
            width: parent.width
            text: AppContext.screens.resetWarning
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            padding: 16
            background: null
            SecondaryButton {
                objectName: "resetCancel"
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            SecondaryButton {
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
