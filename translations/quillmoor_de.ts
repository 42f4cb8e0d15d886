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
</context>
</TS>
