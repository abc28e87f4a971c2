<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutView</name>
    <message>
        <source>Harbory</source>
        <translation>Harbory</translation>
    </message>
    <message>
        <source>Photos &amp; videos</source>
        <translation>Fotos &amp; Videos</translation>
    </message>
    <message>
        <source>Originals</source>
        <translation>Originale</translation>
    </message>
    <message>
        <source>Local disk</source>
        <translation>Lokaler Datenträger</translation>
    </message>
    <message>
        <source>Free software, provided as is, without warranty of any kind.</source>
        <translation>Freie Software, bereitgestellt wie sie ist, ohne jegliche Gewährleistung.</translation>
    </message>
</context>
<context>
    <name>ArchiveCheckView</name>
    <message>
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Check again</source>
        <translation>Erneut prüfen</translation>
    </message>
    <message>
        <source>Check now</source>
        <translation>Jetzt prüfen</translation>
    </message>
    <message>
        <source>Sync now</source>
        <translation>Jetzt synchronisieren</translation>
    </message>
</context>
<context>
    <name>Automation</name>
    <message>
        <source>The daily sync needs systemd, which is not available here.</source>
        <translation>Die tägliche Synchronisierung braucht systemd, das hier nicht verfügbar ist.</translation>
    </message>
    <message>
        <source>The system&apos;s service manager did not answer.</source>
        <translation>Die Dienstverwaltung des Systems hat nicht geantwortet.</translation>
    </message>
    <message>
        <source>The daily sync needs the systemd user session, which is not running here.</source>
        <translation>Die tägliche Synchronisierung braucht die systemd-Benutzersitzung, die hier nicht läuft.</translation>
    </message>
    <message>
        <source>The daily sync could not be switched: %1</source>
        <translation>Die tägliche Synchronisierung konnte nicht umgestellt werden: %1</translation>
    </message>
    <message>
        <source>The backup disk watcher could not be started.</source>
        <translation>Die Überwachung des Sicherungsdatenträgers konnte nicht gestartet werden.</translation>
    </message>
</context>
<context>
    <name>CompleteView</name>
    <message>
        <source>Show list…</source>
        <translation>Liste anzeigen …</translation>
    </message>
    <message>
        <source>Open archive</source>
        <translation>Archiv öffnen</translation>
    </message>
    <message>
        <source>Next time, only new photos will sync</source>
        <translation>Beim nächsten Mal werden nur neue Fotos synchronisiert</translation>
    </message>
    <message>
        <source>View report</source>
        <translation>Bericht ansehen</translation>
    </message>
</context>
<context>
    <name>DetailedActivityLog</name>
    <message>
        <source>Activity</source>
        <translation>Aktivität</translation>
    </message>
    <message>
        <source>Show less</source>
        <translation>Weniger anzeigen</translation>
    </message>
    <message>
        <source>Didn&apos;t copy…</source>
        <translation>Nicht kopiert …</translation>
    </message>
    <message>
        <source>Export log</source>
        <translation>Protokoll exportieren</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Search filename</source>
        <translation>Dateiname suchen</translation>
    </message>
</context>
<context>
    <name>FailuresView</name>
    <message>
        <source>Save report…</source>
        <translation>Bericht speichern …</translation>
    </message>
    <message>
        <source>Try again now</source>
        <translation>Jetzt erneut versuchen</translation>
    </message>
</context>
<context>
    <name>Footer</name>
    <message>
        <source>Organized by date</source>
        <translation>Nach Datum geordnet</translation>
    </message>
    <message>
        <source>Originals preserved</source>
        <translation>Originale bleiben erhalten</translation>
    </message>
    <message>
        <source>View report</source>
        <translation>Bericht ansehen</translation>
    </message>
    <message>
        <source>Open archive</source>
        <translation>Archiv öffnen</translation>
    </message>
    <message>
        <source>Resumes if interrupted</source>
        <translation>Setzt nach Unterbrechungen fort</translation>
    </message>
    <message>
        <source>Check archive…</source>
        <translation>Archiv prüfen …</translation>
    </message>
    <message>
        <source>Export report…</source>
        <translation>Bericht exportieren …</translation>
    </message>
</context>
<context>
    <name>Harbory</name>
    <message>
        <source>The check was stopped after %1.</source>
        <translation>Die Prüfung wurde nach %1 angehalten.</translation>
    </message>
    <message numerus="yes">
        <source>%Ln file</source>
        <translation>
            <numerusform>%Ln Datei</numerusform>
            <numerusform>%Ln Dateien</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln files</source>
        <translation>
            <numerusform>%Ln Datei</numerusform>
            <numerusform>%Ln Dateien</numerusform>
        </translation>
    </message>
    <message>
        <source>Nothing was changed. Check again to read the whole archive.</source>
        <translation>Es wurde nichts verändert. Prüfen Sie erneut, um das ganze Archiv zu lesen.</translation>
    </message>
    <message>
        <source>Sync to copy it again from your library.</source>
        <translation>Synchronisieren Sie, um sie erneut aus Ihrer Bibliothek zu kopieren.</translation>
    </message>
    <message>
        <source>Sync to copy them again from your library.</source>
        <translation>Synchronisieren Sie, um sie erneut aus Ihrer Bibliothek zu kopieren.</translation>
    </message>
    <message>
        <source>Everything in the archive is intact (%1).</source>
        <translation>Alles im Archiv ist unversehrt (%1).</translation>
    </message>
    <message numerus="yes">
        <source>%Ln file checked</source>
        <translation>
            <numerusform>%Ln Datei geprüft</numerusform>
            <numerusform>%Ln Dateien geprüft</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln files checked</source>
        <translation>
            <numerusform>%Ln Datei geprüft</numerusform>
            <numerusform>%Ln Dateien geprüft</numerusform>
        </translation>
    </message>
    <message>
        <source>Every copied file is intact (%1).</source>
        <translation>Jede kopierte Datei ist unversehrt (%1).</translation>
    </message>
    <message>
        <source>%1 in the date folders is not in Harbory&apos;s records. That is not damage; Harbory leaves it alone.</source>
        <translation>In den Datumsordnern ist %1, die Harbory nicht verzeichnet hat. Das ist kein Schaden; Harbory lässt sie unangetastet.</translation>
    </message>
    <message>
        <source>%1 in the date folders are not in Harbory&apos;s records. That is not damage; Harbory leaves them alone.</source>
        <translation>In den Datumsordnern sind %1, die Harbory nicht verzeichnet hat. Das ist kein Schaden; Harbory lässt sie unangetastet.</translation>
    </message>
    <message>
        <source>Checking the archive…</source>
        <translation>Das Archiv wird geprüft …</translation>
    </message>
    <message>
        <source>Archive check</source>
        <translation>Archivprüfung</translation>
    </message>
    <message>
        <source>Reads every file in the archive and compares it with what was recorded when it was copied.</source>
        <translation>Liest jede Datei im Archiv und vergleicht sie mit dem, was beim Kopieren festgehalten wurde.</translation>
    </message>
    <message>
        <source>Every file is read and compared with what was recorded when it was copied. Syncing waits until the check is over.</source>
        <translation>Jede Datei wird gelesen und mit dem verglichen, was beim Kopieren festgehalten wurde. Die Synchronisierung wartet, bis die Prüfung beendet ist.</translation>
    </message>
    <message>
        <source>The archive wasn&apos;t checked.</source>
        <translation>Das Archiv wurde nicht geprüft.</translation>
    </message>
    <message>
        <source>%1 in the archive is damaged.</source>
        <translation>Im Archiv ist %1 beschädigt.</translation>
    </message>
    <message>
        <source>%1 in the archive are damaged.</source>
        <translation>Im Archiv sind %1 beschädigt.</translation>
    </message>
    <message numerus="yes">
        <source>%Ln photo</source>
        <translation>
            <numerusform>%Ln Foto</numerusform>
            <numerusform>%Ln Fotos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln photos</source>
        <translation>
            <numerusform>%Ln Foto</numerusform>
            <numerusform>%Ln Fotos</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>Missing</source>
        <translation>Fehlt</translation>
    </message>
    <message>
        <source>Changed</source>
        <translation>Verändert</translation>
    </message>
    <message>
        <source>Cut short</source>
        <translation>Abgeschnitten</translation>
    </message>
    <message>
        <source>Can&apos;t be read</source>
        <translation>Nicht lesbar</translation>
    </message>
    <message>
        <source>Not a regular file</source>
        <translation>Keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>Not in Harbory&apos;s records</source>
        <translation>Nicht von Harbory verzeichnet</translation>
    </message>
    <message>
        <source>Left over from an interrupted copy</source>
        <translation>Rest eines unterbrochenen Kopiervorgangs</translation>
    </message>
    <message>
        <source>Sync complete</source>
        <translation>Synchronisierung abgeschlossen</translation>
    </message>
    <message numerus="yes">
        <source>%Ln item</source>
        <translation>
            <numerusform>%Ln Objekt</numerusform>
            <numerusform>%Ln Objekte</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln items</source>
        <translation>
            <numerusform>%Ln Objekt</numerusform>
            <numerusform>%Ln Objekte</numerusform>
        </translation>
    </message>
    <message>
        <source>Your photos are now in your archive, organized by date:</source>
        <translation>Ihre Fotos sind jetzt nach Datum geordnet in Ihrem Archiv:</translation>
    </message>
    <message>
        <source>Everything else is already in your archive:</source>
        <translation>Alles andere ist bereits in Ihrem Archiv:</translation>
    </message>
    <message>
        <source>Copied</source>
        <translation>Kopiert</translation>
    </message>
    <message>
        <source>On disk</source>
        <translation>Auf dem Datenträger</translation>
    </message>
    <message>
        <source>Didn&apos;t copy</source>
        <translation>Nicht kopiert</translation>
    </message>
    <message>
        <source>Retry %1 failed</source>
        <translation>%1 Fehlgeschlagene erneut versuchen</translation>
    </message>
    <message>
        <source>Save Report</source>
        <translation>Bericht speichern</translation>
    </message>
    <message>
        <source>Everything that was tried was copied.</source>
        <translation>Alles, was versucht wurde, wurde kopiert.</translation>
    </message>
    <message>
        <source>No reason was recorded.</source>
        <translation>Es wurde kein Grund festgehalten.</translation>
    </message>
    <message>
        <source>Taken %1</source>
        <translation>Aufgenommen am %1</translation>
    </message>
    <message>
        <source>tried %1 %2</source>
        <translation>versucht am %1 um %2</translation>
    </message>
    <message>
        <source>the destination</source>
        <translation>das Ziel</translation>
    </message>
    <message>
        <source>This deletes Harbory&apos;s record of what was copied to %1, including the list of items that didn&apos;t copy. The photos already in the archive stay where they are. The next sync checks your whole library again.</source>
        <translation>Damit löscht Harbory seine Aufzeichnungen darüber, was nach %1 kopiert wurde, einschließlich der Liste der nicht kopierten Objekte. Die Fotos, die schon im Archiv sind, bleiben, wo sie sind. Die nächste Synchronisierung prüft Ihre ganze Bibliothek erneut.</translation>
    </message>
    <message>
        <source>Harbory only reads your photo folder — it never changes or deletes anything in it.</source>
        <translation>Harbory liest Ihren Fotoordner nur – es ändert oder löscht darin niemals etwas.</translation>
    </message>
    <message>
        <source>Bring your photos home</source>
        <translation>Holen Sie Ihre Fotos nach Hause</translation>
    </message>
    <message>
        <source>Harbory copies the photos and videos in your photo folder into an archive you own, organized by date.</source>
        <translation>Harbory kopiert die Fotos und Videos aus Ihrem Fotoordner in ein Archiv, das Ihnen gehört, nach Datum geordnet.</translation>
    </message>
    <message>
        <source>Organized by date</source>
        <translation>Nach Datum geordnet</translation>
    </message>
    <message>
        <source>Every copy verified</source>
        <translation>Jede Kopie überprüft</translation>
    </message>
    <message>
        <source>Resumes if interrupted</source>
        <translation>Setzt nach Unterbrechungen fort</translation>
    </message>
    <message>
        <source>No account, no password, nothing uploaded — your photos go straight from this computer to the disk you choose.</source>
        <translation>Kein Konto, kein Passwort, nichts wird hochgeladen – Ihre Fotos gehen direkt von diesem Rechner auf den Datenträger Ihrer Wahl.</translation>
    </message>
    <message>
        <source>Get started</source>
        <translation>Los geht’s</translation>
    </message>
    <message>
        <source>Choose your photo folder</source>
        <translation>Wählen Sie Ihren Fotoordner</translation>
    </message>
    <message>
        <source>Show Harbory the folder that holds your photos and videos — for example Pictures. Everything inside it, subfolders included, is archived.</source>
        <translation>Zeigen Sie Harbory den Ordner mit Ihren Fotos und Videos – zum Beispiel „Bilder“. Alles darin, auch in Unterordnern, wird archiviert.</translation>
    </message>
    <message>
        <source>Choose folder…</source>
        <translation>Ordner wählen …</translation>
    </message>
    <message>
        <source>Harbory can&apos;t read that folder</source>
        <translation>Harbory kann diesen Ordner nicht lesen</translation>
    </message>
    <message>
        <source>Check that the folder exists and its disk is connected</source>
        <translation>Prüfen Sie, ob der Ordner existiert und sein Datenträger angeschlossen ist</translation>
    </message>
    <message>
        <source>Make sure your user may read it and the folders inside it</source>
        <translation>Stellen Sie sicher, dass Ihr Benutzer ihn und die Ordner darin lesen darf</translation>
    </message>
    <message>
        <source>Try again, or choose another folder</source>
        <translation>Versuchen Sie es erneut oder wählen Sie einen anderen Ordner</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>Erneut versuchen</translation>
    </message>
    <message>
        <source>Choose another…</source>
        <translation>Anderen wählen …</translation>
    </message>
    <message>
        <source>Some folders can&apos;t be read</source>
        <translation>Einige Ordner sind nicht lesbar</translation>
    </message>
    <message>
        <source>Harbory can&apos;t open some of the folders inside your photo folder, so the photos in them won&apos;t be archived. Give your user read access to them and try again, or go on without them.</source>
        <translation>Harbory kann einige Ordner in Ihrem Fotoordner nicht öffnen; die Fotos darin werden daher nicht archiviert. Geben Sie Ihrem Benutzer Leserechte dafür und versuchen Sie es erneut, oder machen Sie ohne sie weiter.</translation>
    </message>
    <message>
        <source>Continue without them</source>
        <translation>Ohne sie fortfahren</translation>
    </message>
    <message>
        <source>Choose where your archive lives</source>
        <translation>Wählen Sie den Ort für Ihr Archiv</translation>
    </message>
    <message>
        <source>Pick a folder — ideally on an external drive with room to spare. Everything lands here, organized by date, and stays put. You can unplug the drive and keep adding later.</source>
        <translation>Wählen Sie einen Ordner – am besten auf einem externen Laufwerk mit reichlich Platz. Alles kommt hierher, nach Datum geordnet, und bleibt dort. Sie können das Laufwerk abziehen und später weiter ergänzen.</translation>
    </message>
    <message>
        <source>your photo folder</source>
        <translation>Ihrem Fotoordner</translation>
    </message>
    <message>
        <source>Already on disk</source>
        <translation>Schon auf dem Datenträger</translation>
    </message>
    <message>
        <source>Left to sync</source>
        <translation>Noch zu synchronisieren</translation>
    </message>
    <message>
        <source>Space needed now</source>
        <translation>Jetzt benötigter Platz</translation>
    </message>
    <message>
        <source>New since last sync</source>
        <translation>Neu seit der letzten Synchronisierung</translation>
    </message>
    <message>
        <source>Space needed</source>
        <translation>Benötigter Platz</translation>
    </message>
    <message>
        <source>Free on disk</source>
        <translation>Frei auf dem Datenträger</translation>
    </message>
    <message>
        <source>Photos and videos</source>
        <translation>Fotos und Videos</translation>
    </message>
    <message>
        <source>Picking up where you left off — %1 already on disk, %2 to go. Nothing re-downloads.</source>
        <translation>Es geht dort weiter, wo Sie aufgehört haben – %1 schon auf dem Datenträger, %2 stehen noch aus. Nichts wird doppelt geladen.</translation>
    </message>
    <message>
        <source>Up to date — just %1 taken since %2.</source>
        <translation>Aktuell – seit %2 nur %1 hinzugekommen.</translation>
    </message>
    <message numerus="yes">
        <source>%Ln new photo or video</source>
        <translation>
            <numerusform>%Ln neues Foto oder Video</numerusform>
            <numerusform>%Ln neue Fotos und Videos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln new photos and videos</source>
        <translation>
            <numerusform>%Ln neues Foto oder Video</numerusform>
            <numerusform>%Ln neue Fotos und Videos</numerusform>
        </translation>
    </message>
    <message>
        <source>Everything is synced.</source>
        <translation>Alles ist synchronisiert.</translation>
    </message>
    <message>
        <source>Fits with room to spare — %1 needed, %2 will remain free</source>
        <translation>Passt mit Platz zur Reserve – %1 benötigt, %2 bleiben frei</translation>
    </message>
    <message>
        <source>Calculating library size…</source>
        <translation>Größe der Bibliothek wird berechnet …</translation>
    </message>
    <message>
        <source>Calculating library size… %1 / %2</source>
        <translation>Größe der Bibliothek wird berechnet … %1 / %2</translation>
    </message>
    <message>
        <source>Choose a destination to check available space.</source>
        <translation>Wählen Sie ein Ziel, um den verfügbaren Platz zu prüfen.</translation>
    </message>
    <message>
        <source>Can&apos;t find your photo folder at %1.</source>
        <translation>Ihr Fotoordner wurde unter %1 nicht gefunden.</translation>
    </message>
    <message>
        <source>Harbory can&apos;t read your photo folder %1.</source>
        <translation>Harbory kann Ihren Fotoordner %1 nicht lesen.</translation>
    </message>
    <message>
        <source>Harbory can&apos;t read the catalog %1.</source>
        <translation>Harbory kann den Katalog %1 nicht lesen.</translation>
    </message>
    <message>
        <source>Can&apos;t reach %1 — reconnect the disk or choose another.</source>
        <translation>%1 ist nicht erreichbar – schließen Sie den Datenträger wieder an oder wählen Sie einen anderen.</translation>
    </message>
    <message>
        <source>Sync %1 new</source>
        <translation>%1 neue synchronisieren</translation>
    </message>
    <message>
        <source>Continue sync</source>
        <translation>Synchronisierung fortsetzen</translation>
    </message>
    <message>
        <source>Check for new photos</source>
        <translation>Nach neuen Fotos suchen</translation>
    </message>
    <message>
        <source>Sync from {library}</source>
        <translation>Aus {library} synchronisieren</translation>
    </message>
    <message>
        <source>the last sync</source>
        <translation>der letzten Synchronisierung</translation>
    </message>
    <message>
        <source>{library}</source>
        <translation>{library}</translation>
    </message>
    <message>
        <source>%1 · %2</source>
        <translation>%1 · %2</translation>
    </message>
    <message>
        <source> · last synced %1</source>
        <translation> · zuletzt synchronisiert: %1</translation>
    </message>
    <message>
        <source>Change…</source>
        <translation>Ändern …</translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation>Wählen …</translation>
    </message>
    <message>
        <source>Not chosen</source>
        <translation>Nicht gewählt</translation>
    </message>
    <message>
        <source>Not enough space on %1</source>
        <translation>Nicht genug Platz auf %1</translation>
    </message>
    <message>
        <source>Needs %1, only %2 free — %3 short.</source>
        <translation>Benötigt %1, nur %2 frei – es fehlen %3.</translation>
    </message>
    <message>
        <source>Make at least %1 free on this disk</source>
        <translation>Geben Sie auf diesem Datenträger mindestens %1 frei</translation>
    </message>
    <message>
        <source>“%1” isn&apos;t empty. Harbory will add your date-organized archive here and never deletes anything already in it.</source>
        <translation>„%1“ ist nicht leer. Harbory legt Ihr nach Datum geordnetes Archiv hier an und löscht niemals etwas, das schon darin liegt.</translation>
    </message>
    <message>
        <source>Keep both originals and edited versions</source>
        <translation>Originale und bearbeitete Fassungen behalten</translation>
    </message>
    <message>
        <source>Edited versions only (how photos look now)</source>
        <translation>Nur bearbeitete Fassungen (wie die Fotos jetzt aussehen)</translation>
    </message>
    <message>
        <source>Originals only (straight from the camera)</source>
        <translation>Nur Originale (direkt aus der Kamera)</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>for Linux</source>
        <translation>für Linux</translation>
    </message>
    <message>
        <source>Copies all your photos and videos from your photo folder to a disk of your own — in original quality, organized by date, every file checked.</source>
        <translation>Kopiert alle Ihre Fotos und Videos aus Ihrem Fotoordner auf einen eigenen Datenträger – in Originalqualität, nach Datum geordnet, jede Datei geprüft.</translation>
    </message>
    <message>
        <source>Downloading %1 — %2%</source>
        <translation>%1 wird geladen – %2 %</translation>
    </message>
    <message>
        <source>Downloading %1 files…</source>
        <translation>%1 Dateien werden geladen …</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <source>Syncing from {library}…</source>
        <translation>Synchronisierung aus {library} …</translation>
    </message>
    <message>
        <source>%1 / %2 photos</source>
        <translation>%1 / %2 Fotos</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Paused %1 / %2</source>
        <translation>Angehalten %1 / %2</translation>
    </message>
    <message>
        <source>Syncing… %1 / %2</source>
        <translation>Synchronisierung … %1 / %2</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>Failed · %1</source>
        <translation>Fehlgeschlagen · %1</translation>
    </message>
    <message>
        <source>…and %1 more</source>
        <translation>… und %1 weitere</translation>
    </message>
    <message numerus="yes">
        <source>%Ln item still couldn&apos;t be copied</source>
        <translation>
            <numerusform>%Ln Objekt konnte weiterhin nicht kopiert werden</numerusform>
            <numerusform>%Ln Objekte konnten weiterhin nicht kopiert werden</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln items still couldn&apos;t be copied</source>
        <translation>
            <numerusform>%Ln Objekt konnte weiterhin nicht kopiert werden</numerusform>
            <numerusform>%Ln Objekte konnten weiterhin nicht kopiert werden</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln item didn&apos;t copy. The next sync tries it again.</source>
        <translation>
            <numerusform>%Ln Objekt wurde nicht kopiert. Die nächste Synchronisierung versucht es erneut.</numerusform>
            <numerusform>%Ln Objekte wurden nicht kopiert. Die nächste Synchronisierung versucht sie erneut.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln items didn&apos;t copy. The next sync tries them again.</source>
        <translation>
            <numerusform>%Ln Objekt wurde nicht kopiert. Die nächste Synchronisierung versucht es erneut.</numerusform>
            <numerusform>%Ln Objekte wurden nicht kopiert. Die nächste Synchronisierung versucht sie erneut.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln item didn&apos;t copy.</source>
        <translation>
            <numerusform>%Ln Objekt wurde nicht kopiert.</numerusform>
            <numerusform>%Ln Objekte wurden nicht kopiert.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln items didn&apos;t copy.</source>
        <translation>
            <numerusform>%Ln Objekt wurde nicht kopiert.</numerusform>
            <numerusform>%Ln Objekte wurden nicht kopiert.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln item couldn&apos;t be copied — the original is still safe in {library} and nothing was lost. The list says why.</source>
        <translation>
            <numerusform>%Ln Objekt konnte nicht kopiert werden – das Original ist in {library} weiterhin sicher, und nichts ging verloren. Die Liste nennt den Grund.</numerusform>
            <numerusform>%Ln Objekte konnten nicht kopiert werden – die Originale sind in {library} weiterhin sicher, und nichts ging verloren. Die Liste nennt die Gründe.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln items couldn&apos;t be copied — the originals are still safe in {library} and nothing was lost. The list says why.</source>
        <translation>
            <numerusform>%Ln Objekt konnte nicht kopiert werden – das Original ist in {library} weiterhin sicher, und nichts ging verloren. Die Liste nennt den Grund.</numerusform>
            <numerusform>%Ln Objekte konnten nicht kopiert werden – die Originale sind in {library} weiterhin sicher, und nichts ging verloren. Die Liste nennt die Gründe.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 in your library couldn&apos;t be read and was not synced.</source>
        <translation>
            <numerusform>%1 in Ihrer Bibliothek konnte nicht gelesen werden und wurde nicht synchronisiert.</numerusform>
            <numerusform>%1 in Ihrer Bibliothek konnten nicht gelesen werden und wurden nicht synchronisiert.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 in your library couldn&apos;t be read and were not synced.</source>
        <translation>
            <numerusform>%1 in Ihrer Bibliothek konnte nicht gelesen werden und wurde nicht synchronisiert.</numerusform>
            <numerusform>%1 in Ihrer Bibliothek konnten nicht gelesen werden und wurden nicht synchronisiert.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln original in your library is damaged; it was copied as it is.</source>
        <translation>
            <numerusform>%Ln Original in Ihrer Bibliothek ist beschädigt; es wurde unverändert kopiert.</numerusform>
            <numerusform>%Ln Originale in Ihrer Bibliothek sind beschädigt; sie wurden unverändert kopiert.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln originals in your library are damaged; they were copied as they are.</source>
        <translation>
            <numerusform>%Ln Original in Ihrer Bibliothek ist beschädigt; es wurde unverändert kopiert.</numerusform>
            <numerusform>%Ln Originale in Ihrer Bibliothek sind beschädigt; sie wurden unverändert kopiert.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln photo or video is dated by its file&apos;s time only: it carries no capture date, so its day may be wrong.</source>
        <translation>
            <numerusform>%Ln Foto oder Video ist nur nach der Zeit seiner Datei datiert: Es trägt kein Aufnahmedatum, sein Tag kann also falsch sein.</numerusform>
            <numerusform>%Ln Fotos und Videos sind nur nach der Zeit ihrer Dateien datiert: Sie tragen kein Aufnahmedatum, ihr Tag kann also falsch sein.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln photos and videos are dated by their files&apos; time only: they carry no capture date, so their day may be wrong.</source>
        <translation>
            <numerusform>%Ln Foto oder Video ist nur nach der Zeit seiner Datei datiert: Es trägt kein Aufnahmedatum, sein Tag kann also falsch sein.</numerusform>
            <numerusform>%Ln Fotos und Videos sind nur nach der Zeit ihrer Dateien datiert: Sie tragen kein Aufnahmedatum, ihr Tag kann also falsch sein.</numerusform>
        </translation>
    </message>
    <message>
        <source>The photos that could be read are now in your archive, organized by date:</source>
        <translation>Die lesbaren Fotos sind jetzt nach Datum geordnet in Ihrem Archiv:</translation>
    </message>
    <message>
        <source>Everything else that could be read is already in your archive:</source>
        <translation>Alles andere, was gelesen werden konnte, ist bereits in Ihrem Archiv:</translation>
    </message>
    <message>
        <source>less than a minute left</source>
        <translation>noch weniger als eine Minute</translation>
    </message>
    <message numerus="yes">
        <source>about %Ln minute left</source>
        <translation>
            <numerusform>noch etwa %Ln Minute</numerusform>
            <numerusform>noch etwa %Ln Minuten</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>about %Ln minutes left</source>
        <translation>
            <numerusform>noch etwa %Ln Minute</numerusform>
            <numerusform>noch etwa %Ln Minuten</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln hour</source>
        <translation>
            <numerusform>%Ln Stunde</numerusform>
            <numerusform>%Ln Stunden</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln hours</source>
        <translation>
            <numerusform>%Ln Stunde</numerusform>
            <numerusform>%Ln Stunden</numerusform>
        </translation>
    </message>
    <message>
        <source>about %1 left</source>
        <translation>noch etwa %1</translation>
    </message>
    <message>
        <source>about %1 %2 left</source>
        <translation>noch etwa %1 %2</translation>
    </message>
    <message numerus="yes">
        <source>%Ln minute</source>
        <translation>
            <numerusform>%Ln Minute</numerusform>
            <numerusform>%Ln Minuten</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln minutes</source>
        <translation>
            <numerusform>%Ln Minute</numerusform>
            <numerusform>%Ln Minuten</numerusform>
        </translation>
    </message>
    <message>
        <source>Everything that can be read is synced.</source>
        <translation>Alles, was gelesen werden kann, ist synchronisiert.</translation>
    </message>
    <message numerus="yes">
        <source>%Ln folder</source>
        <translation>
            <numerusform>%Ln Ordner</numerusform>
            <numerusform>%Ln Ordner</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln folders</source>
        <translation>
            <numerusform>%Ln Ordner</numerusform>
            <numerusform>%Ln Ordner</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <comment>1 folder and 2 files</comment>
        <translation>%1 und %2</translation>
    </message>
    <message numerus="yes">
        <source>%1 in your library can&apos;t be read, so it can&apos;t be synced.</source>
        <translation>
            <numerusform>%1 in Ihrer Bibliothek kann nicht gelesen und deshalb nicht synchronisiert werden.</numerusform>
            <numerusform>%1 in Ihrer Bibliothek können nicht gelesen und deshalb nicht synchronisiert werden.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 in your library can&apos;t be read, so they can&apos;t be synced.</source>
        <translation>
            <numerusform>%1 in Ihrer Bibliothek kann nicht gelesen und deshalb nicht synchronisiert werden.</numerusform>
            <numerusform>%1 in Ihrer Bibliothek können nicht gelesen und deshalb nicht synchronisiert werden.</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: %2</source>
        <comment>a path and why it can&apos;t be read</comment>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>… and %1 more</source>
        <translation>… und %1 weitere</translation>
    </message>
    <message>
        <source>Can&apos;t reach the archive at %1. Reconnect the disk and check again.</source>
        <translation>Das Archiv unter %1 ist nicht erreichbar. Schließen Sie den Datenträger wieder an und prüfen Sie erneut.</translation>
    </message>
    <message>
        <source>There is nothing to check yet: this archive has no record of copied files. Sync first.</source>
        <translation>Noch gibt es nichts zu prüfen: Dieses Archiv verzeichnet keine kopierten Dateien. Synchronisieren Sie zuerst.</translation>
    </message>
    <message>
        <source>Can&apos;t read the archive&apos;s records: %1</source>
        <translation>Die Aufzeichnungen des Archivs können nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>The archive&apos;s folder can&apos;t be written, so Harbory can&apos;t mark them to copy again. Make the disk writable and check again.</source>
        <translation>In den Ordner des Archivs kann nicht geschrieben werden, daher kann Harbory sie nicht zum erneuten Kopieren vormerken. Machen Sie den Datenträger beschreibbar und prüfen Sie erneut.</translation>
    </message>
    <message>
        <source>Harbory couldn&apos;t mark them to copy again: %1</source>
        <translation>Harbory konnte sie nicht zum erneuten Kopieren vormerken: %1</translation>
    </message>
    <message numerus="yes">
        <source>%Ln new photo</source>
        <translation>
            <numerusform>%Ln neues Foto</numerusform>
            <numerusform>%Ln neue Fotos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln new photos</source>
        <translation>
            <numerusform>%Ln neues Foto</numerusform>
            <numerusform>%Ln neue Fotos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln failed</source>
        <translation>
            <numerusform>%Ln fehlgeschlagen</numerusform>
            <numerusform>%Ln fehlgeschlagen</numerusform>
        </translation>
    </message>
    <message>
        <source>Choose your photo folder first.</source>
        <translation>Wählen Sie zuerst Ihren Fotoordner.</translation>
    </message>
    <message>
        <source>Progress reset — next sync starts from scratch.</source>
        <translation>Fortschritt zurückgesetzt – die nächste Synchronisierung beginnt von vorn.</translation>
    </message>
    <message>
        <source>Nothing to report yet — run a sync first.</source>
        <translation>Noch nichts zu berichten – synchronisieren Sie zuerst.</translation>
    </message>
    <message>
        <source>Could not export report: %1</source>
        <translation>Der Bericht konnte nicht exportiert werden: %1</translation>
    </message>
    <message>
        <source>Report saved to %1.</source>
        <translation>Bericht unter %1 gespeichert.</translation>
    </message>
    <message>
        <source>Stopped. %1 downloaded so far — re-run to resume.</source>
        <translation>Gestoppt. Bisher %1 heruntergeladen – starten Sie erneut, um fortzusetzen.</translation>
    </message>
    <message>
        <source>Ran out of space on %1. Free some up and re-run to continue — %2 downloaded so far.</source>
        <translation>Kein Platz mehr auf %1. Schaffen Sie Platz und starten Sie erneut, um fortzusetzen – bisher %2 heruntergeladen.</translation>
    </message>
    <message>
        <source>Lost the connection to %1. Reconnect the disk and re-run to continue — %2 downloaded so far.</source>
        <translation>Die Verbindung zu %1 ist verloren. Schließen Sie den Datenträger wieder an und starten Sie erneut, um fortzusetzen – bisher %2 heruntergeladen.</translation>
    </message>
    <message>
        <source>Not allowed to write to %1. Check who owns that folder and its permissions, then re-run to continue — %2 downloaded so far.</source>
        <translation>Schreiben nach %1 ist nicht erlaubt. Prüfen Sie, wem dieser Ordner gehört und welche Rechte er hat, und starten Sie dann erneut, um fortzusetzen – bisher %2 heruntergeladen.</translation>
    </message>
    <message>
        <source>Can&apos;t write to %1: the disk is mounted read-only. Mount it with write access and re-run to continue — %2 downloaded so far.</source>
        <translation>In %1 kann nicht geschrieben werden: Der Datenträger ist schreibgeschützt eingehängt. Hängen Sie ihn mit Schreibzugriff ein und starten Sie erneut, um fortzusetzen – bisher %2 heruntergeladen.</translation>
    </message>
    <message>
        <source>Couldn&apos;t record the copied files in the archive&apos;s ledger. Stopped so that nothing is copied without its record; fix this and re-run to continue — %1 downloaded so far.</source>
        <translation>Die kopierten Dateien konnten nicht im Protokoll des Archivs festgehalten werden. Angehalten, damit nichts ohne Eintrag kopiert wird; beheben Sie das und starten Sie erneut, um fortzusetzen – bisher %1 heruntergeladen.</translation>
    </message>
    <message>
        <source>Couldn&apos;t record the copied files in the archive&apos;s ledger (%1). Stopped so that nothing is copied without its record; fix this and re-run to continue — %2 downloaded so far.</source>
        <translation>Die kopierten Dateien konnten nicht im Protokoll des Archivs festgehalten werden (%1). Angehalten, damit nichts ohne Eintrag kopiert wird; beheben Sie das und starten Sie erneut, um fortzusetzen – bisher %2 heruntergeladen.</translation>
    </message>
    <message>
        <source>Couldn&apos;t start sync: %1</source>
        <translation>Die Synchronisierung konnte nicht starten: %1</translation>
    </message>
    <message>
        <source>Choose</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <source>Choose the folder where Harbory will save your photo archive</source>
        <translation>Wählen Sie den Ordner, in dem Harbory Ihr Fotoarchiv speichern soll</translation>
    </message>
    <message>
        <source>Choose the folder that holds your photos and videos</source>
        <translation>Wählen Sie den Ordner, der Ihre Fotos und Videos enthält</translation>
    </message>
</context>
<context>
    <name>LibraryProblemBox</name>
    <message>
        <source>Choose another…</source>
        <translation>Anderen wählen …</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>Erneut versuchen</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>Harbory</source>
        <translation>Harbory</translation>
    </message>
    <message>
        <source>About Harbory</source>
        <translation>Über Harbory</translation>
    </message>
    <message>
        <source>Check archive…</source>
        <translation>Archiv prüfen …</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>Einstellungen …</translation>
    </message>
    <message>
        <source>Quit Harbory</source>
        <translation>Harbory beenden</translation>
    </message>
    <message>
        <source>Stop syncing and quit?</source>
        <translation>Synchronisierung anhalten und beenden?</translation>
    </message>
    <message>
        <source>The files being copied are finished first. Next time, the sync picks up where it stopped.</source>
        <translation>Die Dateien, die gerade kopiert werden, werden zuerst fertiggestellt. Beim nächsten Mal setzt die Synchronisierung dort fort, wo sie aufgehört hat.</translation>
    </message>
    <message>
        <source>Keep syncing</source>
        <translation>Weiter synchronisieren</translation>
    </message>
    <message>
        <source>Stop and quit</source>
        <translation>Anhalten und beenden</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Didn&apos;t copy</source>
        <translation>Nicht kopiert</translation>
    </message>
    <message>
        <source>Check archive</source>
        <translation>Archiv prüfen</translation>
    </message>
</context>
<context>
    <name>NotEnoughSpaceSection</name>
    <message>
        <source>Choose another disk</source>
        <translation>Anderen Datenträger wählen</translation>
    </message>
    <message>
        <source>Or, if you don&apos;t have a bigger disk</source>
        <translation>Oder, wenn Sie keinen größeren Datenträger haben</translation>
    </message>
    <message>
        <source>Free up space, then retry</source>
        <translation>Platz freigeben, dann erneut versuchen</translation>
    </message>
    <message>
        <source>Nothing is downloaded partially or at random — you always choose what to sync.</source>
        <translation>Nichts wird teilweise oder zufällig geladen – Sie wählen immer selbst, was synchronisiert wird.</translation>
    </message>
</context>
<context>
    <name>ReadyScreen</name>
    <message>
        <source>Use this folder</source>
        <translation>Diesen Ordner verwenden</translation>
    </message>
    <message>
        <source>Show list…</source>
        <translation>Liste anzeigen …</translation>
    </message>
</context>
<context>
    <name>RecentActivityBox</name>
    <message>
        <source>Recent activity</source>
        <translation>Letzte Aktivität</translation>
    </message>
    <message>
        <source>Show all</source>
        <translation>Alle anzeigen</translation>
    </message>
</context>
<context>
    <name>SettingsView</name>
    <message>
        <source>When a photo is edited</source>
        <translation>Wenn ein Foto bearbeitet wurde</translation>
    </message>
    <message>
        <source>“Both” never destroys anything: for edited photos it saves the original and the edited version side by side (e.g. IMG_1183.HEIC and IMG_1183_edited.HEIC). Unedited photos are always a single original file.</source>
        <translation>„Beide“ vernichtet nie etwas: Bei bearbeiteten Fotos werden das Original und die bearbeitete Fassung nebeneinander gespeichert (z. B. IMG_1183.HEIC und IMG_1183_edited.HEIC). Unbearbeitete Fotos sind immer eine einzelne Originaldatei.</translation>
    </message>
    <message>
        <source>Copy everything again</source>
        <translation>Alles erneut kopieren</translation>
    </message>
    <message>
        <source>Forgets what was copied, so the next sync starts from scratch.</source>
        <translation>Vergisst, was kopiert wurde, sodass die nächste Synchronisierung von vorn beginnt.</translation>
    </message>
    <message>
        <source>Reset progress…</source>
        <translation>Fortschritt zurücksetzen …</translation>
    </message>
    <message>
        <source>Reset progress?</source>
        <translation>Fortschritt zurücksetzen?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Reset progress</source>
        <translation>Fortschritt zurücksetzen</translation>
    </message>
    <message>
        <source>Syncing on its own</source>
        <translation>Automatisch synchronisieren</translation>
    </message>
    <message>
        <source>Sync every day at</source>
        <translation>Jeden Tag synchronisieren um</translation>
    </message>
    <message>
        <source>Time of the daily sync</source>
        <translation>Uhrzeit der täglichen Synchronisierung</translation>
    </message>
    <message>
        <source>Sync when the backup disk is connected</source>
        <translation>Synchronisieren, wenn das Sicherungslaufwerk angeschlossen wird</translation>
    </message>
    <message>
        <source>Also notify me when an automatic sync succeeds</source>
        <translation>Auch benachrichtigen, wenn eine automatische Synchronisierung gelingt</translation>
    </message>
</context>
<context>
    <name>SourceDestinationRow</name>
    <message>
        <source>Source</source>
        <translation>Quelle</translation>
    </message>
    <message>
        <source>Destination</source>
        <translation>Ziel</translation>
    </message>
</context>
<context>
    <name>SyncingScreen</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>harbory::Automation</name>
    <message>
        <source>Enter the time as hours and minutes, for example 09:30.</source>
        <translation>Geben Sie die Uhrzeit in Stunden und Minuten ein, zum Beispiel 09:30.</translation>
    </message>
    <message>
        <source>The daily sync could not be saved: %1</source>
        <translation>Die tägliche Synchronisierung konnte nicht gespeichert werden: %1</translation>
    </message>
    <message>
        <source>The setting could not be saved: %1</source>
        <translation>Die Einstellung konnte nicht gespeichert werden: %1</translation>
    </message>
    <message>
        <source>today %1</source>
        <translation>heute %1</translation>
    </message>
    <message>
        <source>yesterday %1</source>
        <translation>gestern %1</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <comment>a day and a time of day</comment>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <comment>new photos, failed</comment>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>did not start: %1</source>
        <translation>nicht gestartet: %1</translation>
    </message>
    <message>
        <source>%1, then: %2</source>
        <translation>%1, dann: %2</translation>
    </message>
    <message>
        <source>Last automatic sync: %1, %2</source>
        <translation>Letzte automatische Synchronisierung: %1, %2</translation>
    </message>
</context>
</TS>
