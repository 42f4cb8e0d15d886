<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>Quillmoor</name>
    <message numerus="yes">
        <source>%lld changes haven&apos;t reached Quillmoor yet. Signing out now discards them.</source>
        <translation>
            <numerusform>%lld change hasn&apos;t reached Quillmoor yet. Signing out now discards it.</numerusform>
            <numerusform>%lld changes haven&apos;t reached Quillmoor yet. Signing out now discards them.</numerusform>
        </translation>
    </message>
    <message>
        <source>%lld h %lld</source>
        <comment>A short duration in hours and minutes; English writes the minutes on two digits (7 h 05).</comment>
        <translation>%lld h %02lld</translation>
    </message>
    <message numerus="yes">
        <source>%lld hours</source>
        <comment>A duration read by screen readers.</comment>
        <translation>
            <numerusform>%lld hour</numerusform>
            <numerusform>%lld hours</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%lld minutes</source>
        <comment>A duration read by screen readers.</comment>
        <translation>
            <numerusform>%lld minute</numerusform>
            <numerusform>%lld minutes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Your timer has been running for %lld hours.</source>
        <comment>The forgotten-timer notification&apos;s text (9 hours).</comment>
        <translation>
            <numerusform>Your timer has been running for %lld hour.</numerusform>
            <numerusform>Your timer has been running for %lld hours.</numerusform>
        </translation>
    </message>
    <message>
        <source>date.short</source>
        <comment>A short date: abbreviated weekday, day of the month, abbreviated month (Thu 19 Nov).</comment>
        <translation>%@ %lld %@</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <comment>Why changes cannot be saved, after a colon.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the disk is read-only</source>
        <comment>Why changes cannot be saved, after a colon.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no permission to write to its data folder</source>
        <comment>Why changes cannot be saved, after a colon.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quillmoor can&apos;t save your changes on this computer: %@.</source>
        <comment>A banner while saving fails; the argument says why, such as “the disk is full”.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quillmoor, timer running on %@, %@</source>
        <comment>VoiceOver label of the menu-bar item while a timer runs: project, then how long (7 hours 20 minutes).</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Still working on %@?</source>
        <comment>The forgotten-timer notification&apos;s title, with the project name.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quillmoor refused a change: %@</source>
        <comment>The server&apos;s reason follows, in its own words.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changes made as %@ wait on this computer. They are sent when that account signs in again.</source>
        <comment>Another account signed in here; the named account&apos;s changes were not sent and are kept for it.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opened %@ in Quillmoor.</source>
        <comment>After « go to …» in quick add: a web app page or a project name (Opened Invoices in Quillmoor.).</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quillmoor has no page called “%@”.</source>
        <comment>After « go to …» in quick add, with the words typed.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No timer is running.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Timer stopped.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pick one of the projects in the chips.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add a project name, like « 2h acme logo ».</source>
        <comment>« 2h acme logo » is what to type in quick add, which reads English words: keep it as is.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Timer started on %@, %@.</source>
        <comment>Project, then task (Timer started on Brand refresh, design reviews.).</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>How long? Add a duration, like 2h or 1:30.</source>
        <comment>2h and 1:30 are what to type in quick add: keep them as is.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saved %@ on %@, %@.</source>
        <comment>Duration, project, then the day inside a sentence (Saved 2 h on Patient portal, yesterday.).</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adding a client needs the network.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Couldn&apos;t add the client.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Client “%@” added.</source>
        <comment>The new client&apos;s name, as typed.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Couldn&apos;t reach Quillmoor. Check your connection, then try again.</source>
        <comment>Signing in could not start because the server could not be reached.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>That sign-in took too long. Try again.</source>
        <comment>The answer of the sign-in page came back more than half an hour after it was opened.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This sign-in is out of date. Try again.</source>
        <comment>The answer of the sign-in page belongs to an earlier or another sign-in.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>That answer didn&apos;t come from Quillmoor. Try again.</source>
        <comment>The answer of the sign-in page names another server than Quillmoor&apos;s.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quillmoor couldn&apos;t connect this computer (%@).</source>
        <comment>A sign-in refused by the server, with its OAuth error code (server_error).</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign-in didn&apos;t finish. Try again.</source>
        <comment>The answer of the sign-in page carried no authorization code.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quillmoor forgot this computer. Sign in again.</source>
        <comment>The server no longer knows this app&apos;s registration; the next sign-in registers it again.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Couldn&apos;t save your sign-in: no keyring is running, or it&apos;s locked. Start or unlock your keyring (such as GNOME Keyring), then try again.</source>
        <comment>The sign-in worked but the desktop&apos;s password store (a Secret Service such as GNOME Keyring or KWallet) refused to keep it: none runs, or it is locked.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Couldn&apos;t finish signing in. Check your connection, then try again.</source>
        <comment>The authorization code could not be traded for a sign-in.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read-only: you unticked « Allow changes ». Sign in again to start timers.</source>
        <comment>« Allow changes » is the checkbox on the web consent page, which is in English: keep it as is.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your Quillmoor sign-in ended. Sign in again: changes made on this computer are kept.</source>
        <comment>The server refused the sign-in; the entries and changes on this computer stay and are sent after the next sign-in.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This connection can only read. Sign out, then sign in again with « Allow changes » ticked.</source>
        <comment>« Allow changes » is the checkbox on the web consent page, which is in English: keep it as is.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>That timer isn&apos;t running anymore.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dropped %@ away. The timer goes on from when you came back.</source>
        <comment>After dropping the time away from the computer (Dropped 23 min away.).</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%lld min</source>
        <comment>A short duration under an hour (45 min).</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%lld h</source>
        <comment>A short duration in whole hours (8 h).</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%@ %@</source>
        <comment>A duration read by screen readers: its hours, then its minutes (7 hours 20 minutes).</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Away %@: keep or drop?</source>
        <comment>The idle question: how long the computer had no activity while a timer ran (Away 23 min: keep or drop?).</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sunday %lld</source>
        <comment>A day of the month, also inside a sentence (Saved 2 h on Logo, Thursday 19.); the chip capitalizes the first letter.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Monday %lld</source>
        <comment>A day of the month, also inside a sentence (Saved 2 h on Logo, Thursday 19.); the chip capitalizes the first letter.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tuesday %lld</source>
        <comment>A day of the month, also inside a sentence (Saved 2 h on Logo, Thursday 19.); the chip capitalizes the first letter.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wednesday %lld</source>
        <comment>A day of the month, also inside a sentence (Saved 2 h on Logo, Thursday 19.); the chip capitalizes the first letter.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Thursday %lld</source>
        <comment>A day of the month, also inside a sentence (Saved 2 h on Logo, Thursday 19.); the chip capitalizes the first letter.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Friday %lld</source>
        <comment>A day of the month, also inside a sentence (Saved 2 h on Logo, Thursday 19.); the chip capitalizes the first letter.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saturday %lld</source>
        <comment>A day of the month, also inside a sentence (Saved 2 h on Logo, Thursday 19.); the chip capitalizes the first letter.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Today</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time</source>
        <comment>The web app&apos;s timesheet page (Open Time in Quillmoor).</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Projects</source>
        <comment>A web app page (Open Projects in Quillmoor).</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clients</source>
        <comment>A web app page (Open Clients in Quillmoor).</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invoices</source>
        <comment>A web app page (Open Invoices in Quillmoor).</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expenses</source>
        <comment>A web app page (Open Expenses in Quillmoor).</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reports</source>
        <comment>A web app page (Open Reports in Quillmoor).</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Schedule</source>
        <comment>A web app page (Open Schedule in Quillmoor).</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Team</source>
        <comment>A web app page (Open Team in Quillmoor).</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yesterday in Time</source>
        <comment>Yesterday on the web app&apos;s timesheet page (Open Yesterday in Time in Quillmoor).</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last week in Time</source>
        <comment>Last week on the web app&apos;s timesheet page (Open Last week in Time in Quillmoor).</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>yesterday</source>
        <comment>Inside a sentence (Saved 2 h on Logo, yesterday.); the chip capitalizes it.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>today</source>
        <comment>Inside a sentence (Saved 2 h on Logo, today.); the chip capitalizes it.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>tomorrow</source>
        <comment>Inside a sentence (Saved 2 h on Logo, tomorrow.); the chip capitalizes it.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop the timer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep it running</source>
        <comment>A button in the forgotten-timer notification.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open or close quick add</source>
        <comment>The quick add shortcut&apos;s name in the desktop&apos;s keyboard settings, where the user can change its keys.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your Quillmoor sign-in ended. Sign in again.</source>
        <comment>A request was refused because the sign-in is no longer valid.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quillmoor sent an answer this app doesn&apos;t understand. Update Quillmoor.</source>
        <comment>An answer of the server could not be read; a newer version of the app may read it.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quillmoor kept sending more pages. Try again later.</source>
        <comment>A list from the server never ended, so it was not read.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You&apos;re offline. Quillmoor will catch up when the network is back.</source>
        <comment>Shown when a request could not reach the server.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No answer from Quillmoor.</source>
        <comment>The server&apos;s reply was not an HTTP answer.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quillmoor answered %lld.</source>
        <comment>An error from the server with no message: its HTTP status (Quillmoor answered 503.).</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The keyring refused to save your sign-in (%d).</source>
        <comment>The system&apos;s password store refused to keep the sign-in; the number is its error code.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quillmoor sent an unexpected answer.</source>
        <comment>A sign-in answer of the server could not be read.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign-in didn&apos;t finish.</source>
        <comment>The sign-in page in the browser gave no answer in time.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The sign-in window couldn&apos;t open.</source>
        <comment>The browser could not be started to show the sign-in page.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start a timer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>How long?</source>
        <comment>Quick add chip: the duration is missing.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pick a project</source>
        <comment>Quick add chip: no project matched.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Which project?</source>
        <comment>Quick add chip: several projects match.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“%@”</source>
        <comment>Quick add chip: the notes typed, in quotation marks.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open %@ in Quillmoor</source>
        <comment>Quick add chip for « go to …»: a web app page or a project name (Open Invoices in Quillmoor).</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No page called “%@”</source>
        <comment>Quick add chip for « go to …» with the words typed.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New client</source>
        <comment>Quick add chip for « new client …».</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No timer is running</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What will be saved: %@</source>
        <comment>VoiceOver label of the quick add chips, read one after the other.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Running for %@</source>
        <comment>VoiceOver label of the running timer&apos;s clock (Running for 7 hours 20 minutes).</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start a timer for %@</source>
        <comment>Play button of an entry row: starts a timer for that project.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove %@ from this computer</source>
        <comment>Button of an entry the server refused: drops it from this computer only.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Entry: %@, %@, %@</source>
        <comment>Screen-reader name of an entry row: project; client and task (and the day when shown); duration.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Quillmoor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read-only</source>
        <comment>Sync status: the connection can&apos;t make changes.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Syncing…</source>
        <comment>Sync status.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Offline · %lld waiting</source>
        <comment>Sync status: changes made on this computer that haven&apos;t reached the server yet.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Offline</source>
        <comment>Sync status.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Signed out</source>
        <comment>Sync status.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%lld waiting</source>
        <comment>Sync status: changes made on this computer that haven&apos;t reached the server yet.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep the time away</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drop the time away</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the timer</source>
        <comment>Stands in for the project name when the entry is gone: No activity since 15:17. The timer on the timer kept running.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No activity since %@. The timer on %@ kept running.</source>
        <comment>Away-time card: when the computer was last used (15:17), then the project of the running timer.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drop %@</source>
        <comment>Away-time card button: drops the whole absence (Drop 40 min).</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opening Quillmoor…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter to save · Esc to close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Running: %@</source>
        <comment>Quick add panel: the timer that runs now, with its project.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save on %@, %@</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type it like you say it</source>
        <comment>VoiceOver name of the quick add field.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quick add from anywhere</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit Quillmoor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This computer can log time and run timers.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read-only: « Allow changes » was unticked.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign out anyway</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Another app already uses %@. Quick add stays in this window.</source>
        <comment>Settings: the quick add shortcut is taken; the shortcut&apos;s keys follow (Ctrl+Alt+Space).</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This desktop session doesn&apos;t give apps global shortcuts. To open quick add from anywhere, add a shortcut for the command quillmoor --quick-add in your desktop&apos;s keyboard settings.</source>
        <comment>Settings: the quick add shortcut can&apos;t work because the desktop session (Wayland) offers no global shortcuts to apps; the user can bind the command in the desktop&apos;s own keyboard settings instead.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quillmoor</source>
        <comment>The sign-in view&apos;s title: the app&apos;s name.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You sign in on Quillmoor&apos;s page, choose your account, then allow « %@ ».</source>
        <comment>The sign-in view&apos;s footnote, with the app&apos;s name as the service&apos;s consent page shows it (Quillmoor for Mac).</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finish in your browser…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign in to Quillmoor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your timer in the system tray, and quick add in one sentence.</source>
        <comment>The sign-in view&apos;s promise where the desktop gives the app no global shortcut.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your timer in the system tray, and quick add from anywhere with %@.</source>
        <comment>The sign-in view&apos;s promise; the quick add shortcut&apos;s keys follow (Ctrl+Alt+Space).</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search projects and tasks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notes (optional)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notes</source>
        <comment>VoiceOver name of the notes field.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You&apos;re not on any project yet. An administrator adds you in Quillmoor.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No project or task matches.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start a timer for %@, %@, %@</source>
        <comment>VoiceOver label of a start picker row: project, task, client.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search a project and task, then start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the timer</source>
        <comment>Menu of the menu-bar icon (secondary click): opens the Quillmoor popover.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop the timer</source>
        <comment>Menu of the menu-bar icon (secondary click): stops the running timer.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quick add…</source>
        <comment>Menu of the menu-bar icon (secondary click): opens the quick add window (Ctrl+Alt+Space).</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Timer running on %@, %@</source>
        <comment>VoiceOver label of the running timer card: project, then client and task.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing tracked yet today.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Earlier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Today&apos;s total: %@</source>
        <comment>VoiceOver label of the day&apos;s total (Today&apos;s total: 7 hours 20 minutes).</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Projects and tasks</source>
        <comment>VoiceOver name of the start picker&apos;s list of projects and tasks.</comment>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
