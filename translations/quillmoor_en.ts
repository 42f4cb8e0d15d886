<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>Quillmoor</name>
    <message>
        <source>%lld h %lld</source>
        <comment>A short duration in hours and minutes; English writes the minutes on two digits (7 h 05).</comment>
        <translation>%lld h %02lld</translation>
    </message>
    <message>
        <source>date.short</source>
        <comment>A short date: abbreviated weekday, day of the month, abbreviated month (Thu 19 Nov).</comment>
        <translation>%@ %lld %@</translation>
    </message>
</context>
</TS>
