import QtQuick
import QtQuick.Dialogs
import Harbory

// The folder and save dialogs the controller asks for through the chooser bridge.
Item {
    Connections {
        target: AppContext.chooser
        function onFolderRequested(title, message, startFolder) {
            folderDialog.title = message
            folderDialog.acceptLabel = title
            if (startFolder.toString() !== "")
                folderDialog.currentFolder = startFolder
            folderDialog.open()
        }
        function onSaveRequested(proposedName, nameFilter) {
            saveDialog.nameFilters = [nameFilter]
            saveDialog.selectedFile = proposedName
            saveDialog.open()
        }
    }

    FolderDialog {
        id: folderDialog
        onAccepted: AppContext.chooser.finish(selectedFolder)
        onRejected: AppContext.chooser.finish("")
    }

    FileDialog {
        id: saveDialog
        fileMode: FileDialog.SaveFile
        onAccepted: AppContext.chooser.finish(selectedFile)
        onRejected: AppContext.chooser.finish("")
    }
}
