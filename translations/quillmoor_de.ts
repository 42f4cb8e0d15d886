<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>Quillmoor</name>
    <message>
        <source>%lld min</source>
        <comment>A short duration under an hour (45 min).</comment>
        <translation>%lld Min.</translation>
    </message>
    <message>
        <source>%lld h</source>
        <comment>A short duration in whole hours (8 h).</comment>
        <translation>%lld Std.</translation>
    </message>
    <message>
        <source>%lld h %lld</source>
        <comment>A short duration in hours and minutes; English writes the minutes on two digits (7 h 05).</comment>
        <translation>%lld Std. %02lld</translation>
    </message>
    <message>
        <source>No timer is running.</source>
        <translation>Es läuft kein Timer.</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Heute</translation>
    </message>
    <message>
        <source>Time</source>
        <comment>The web app&apos;s timesheet page (Open Time in Quillmoor).</comment>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Projects</source>
        <comment>A web app page (Open Projects in Quillmoor).</comment>
        <translation>Projekte</translation>
    </message>
    <message>
        <source>Clients</source>
        <comment>A web app page (Open Clients in Quillmoor).</comment>
        <translation>Kunden</translation>
    </message>
    <message>
        <source>Invoices</source>
        <comment>A web app page (Open Invoices in Quillmoor).</comment>
        <translation>Rechnungen</translation>
    </message>
    <message>
        <source>Expenses</source>
        <comment>A web app page (Open Expenses in Quillmoor).</comment>
        <translation>Ausgaben</translation>
    </message>
    <message>
        <source>Reports</source>
        <comment>A web app page (Open Reports in Quillmoor).</comment>
        <translation>Berichte</translation>
    </message>
    <message>
        <source>Schedule</source>
        <comment>A web app page (Open Schedule in Quillmoor).</comment>
        <translation>Planung</translation>
    </message>
    <message>
        <source>Team</source>
        <comment>A web app page (Open Team in Quillmoor).</comment>
        <translation>Team</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Yesterday in Time</source>
        <comment>Yesterday on the web app&apos;s timesheet page (Open Yesterday in Time in Quillmoor).</comment>
        <translation>Gestern in Zeit</translation>
    </message>
    <message>
        <source>Last week in Time</source>
        <comment>Last week on the web app&apos;s timesheet page (Open Last week in Time in Quillmoor).</comment>
        <translation>Letzte Woche in Zeit</translation>
    </message>
    <message>
        <source>yesterday</source>
        <comment>Inside a sentence (Saved 2 h on Logo, yesterday.); the chip capitalizes it.</comment>
        <translation>gestern</translation>
    </message>
    <message>
        <source>today</source>
        <comment>Inside a sentence (Saved 2 h on Logo, today.); the chip capitalizes it.</comment>
        <translation>heute</translation>
    </message>
    <message>
        <source>tomorrow</source>
        <comment>Inside a sentence (Saved 2 h on Logo, tomorrow.); the chip capitalizes it.</comment>
        <translation>morgen</translation>
    </message>
    <message>
        <source>Start a timer</source>
        <translation>Timer starten</translation>
    </message>
    <message>
        <source>Which project?</source>
        <comment>Quick add chip: several projects match.</comment>
        <translation>Welches Projekt?</translation>
    </message>
    <message>
        <source>Open %@ in Quillmoor</source>
        <comment>Quick add chip for « go to …»: a web app page or a project name (Open Invoices in Quillmoor).</comment>
        <translation>%@ in Quillmoor öffnen</translation>
    </message>
    <message>
        <source>“%@”</source>
        <comment>Quick add chip: the notes typed, in quotation marks.</comment>
        <translation>„%@“</translation>
    </message>
    <message>
        <source>What will be saved: %@</source>
        <comment>VoiceOver label of the quick add chips, read one after the other.</comment>
        <translation>Das wird gespeichert: %@</translation>
    </message>
    <message>
        <source>Show the timer</source>
        <comment>Menu of the menu-bar icon (secondary click): opens the Quillmoor popover.</comment>
        <translation>Timer zeigen</translation>
    </message>
    <message>
        <source>Stop the timer</source>
        <comment>Menu of the menu-bar icon (secondary click): stops the running timer.</comment>
        <translation>Timer stoppen</translation>
    </message>
    <message>
        <source>Quick add…</source>
        <comment>Menu of the menu-bar icon (secondary click): opens the quick add window (⌃⌥Space).</comment>
        <translation>Schnell erfassen …</translation>
    </message>
    <message>
        <source>Open or close quick add</source>
        <comment>The quick add shortcut&apos;s name in the desktop&apos;s keyboard settings, where the user can change its keys.</comment>
        <translation>Schnell erfassen öffnen oder schließen</translation>
    </message>
    <message>
        <source>Quit Quillmoor</source>
        <translation>Quillmoor beenden</translation>
    </message>
    <message>
        <source>Read-only</source>
        <comment>Sync status: the connection can&apos;t make changes.</comment>
        <translation>Nur lesen</translation>
    </message>
    <message>
        <source>Offline · %lld waiting</source>
        <comment>Sync status: changes made on this Mac that haven&apos;t reached the server yet.</comment>
        <translation>Offline · %lld ausstehend</translation>
    </message>
    <message>
        <source>%lld waiting</source>
        <comment>Sync status: changes made on this Mac that haven&apos;t reached the server yet.</comment>
        <translation>%lld ausstehend</translation>
    </message>
</context>
</TS>
