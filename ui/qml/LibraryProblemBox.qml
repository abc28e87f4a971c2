import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Harbory

// The photo library can't be read: what is wrong, the system's own words, and what to do.
Rectangle {
    readonly property var view: AppContext.screens.ready
    objectName: "libraryProblemBox"
    implicitHeight: column.implicitHeight + 28
    radius: 10
    color: Theme.tinted(Theme.warning)

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 14
        spacing: 8
        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            Symbol { name: "exclamationmark.triangle.fill"; color: Theme.warning }
            Label {
                objectName: "libraryProblemText"
                text: view.libraryProblem
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        Label {
            objectName: "libraryProblemDetail"
            visible: text !== ""
            text: view.libraryProblemDetail
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.family: "monospace"
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 10
            Layout.alignment: Qt.AlignRight
            SecondaryButton {
                objectName: "libraryChooseAnother"
                text: qsTr("Choose another…")
                onClicked: AppContext.exporter.library.chooseLibrary()
            }
            PrimaryButton {
                objectName: "libraryTryAgain"
                text: qsTr("Try again")
                onClicked: AppContext.exporter.library.retryLibrary()
            }
        }
    }
}
