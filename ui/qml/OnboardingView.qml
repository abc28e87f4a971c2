import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Harbory
import "Actions.js" as Actions

// One screen per onboarding step; each button calls the controller operation the model names.
Item {
    readonly property var view: AppContext.screens.onboarding

    ColumnLayout {
        visible: view.visible
        anchors.centerIn: parent
        width: Math.min(parent.width, 560)
        spacing: 16

        Symbol {
            name: view.icon
            size: 44
            color: Theme.accent
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            objectName: "onboardingTitle"
            text: view.title
            font.pixelSize: 30
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Label {
            objectName: "onboardingMessage"
            visible: view.message !== ""
            text: view.message
            font.pixelSize: 15
            lineHeight: 1.2
            color: Theme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.maximumWidth: 520
            Layout.fillWidth: true
        }
        RowLayout {
            visible: view.chips.length > 0
            spacing: 8
            Layout.alignment: Qt.AlignHCenter
            Repeater {
                model: view.chips
                OnboardingChip {
                    required property var modelData
                    icon: modelData.icon
                    text: modelData.text
                }
            }
        }
        ColumnLayout {
            visible: view.steps.length > 0
            spacing: 8
            Layout.maximumWidth: 460
            Layout.alignment: Qt.AlignHCenter
            Repeater {
                model: view.steps
                OnboardingStepLine {
                    required property int index
                    required property string modelData
                    number: index + 1
                    text: modelData
                }
            }
        }
        Reassurance {
            objectName: "onboardingReassurance"
            visible: view.reassurance !== ""
            text: view.reassurance
        }
        PrimaryButton {
            objectName: "onboardingPrimary"
            text: view.primaryTitle
            font.pixelSize: 15
            Layout.alignment: Qt.AlignHCenter
            onClicked: Actions.perform(AppContext.exporter, view.primaryAction)
        }
        Button {
            objectName: "onboardingSecondary"
            visible: view.secondaryTitle !== ""
            text: view.secondaryTitle
            flat: true
            Layout.alignment: Qt.AlignHCenter
            onClicked: Actions.perform(AppContext.exporter, view.secondaryAction)
        }
    }
}
