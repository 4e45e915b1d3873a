<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="uk_UA">
<context>
    <name>AveragePanel</name>
    <message>
        <source>Average over</source>
        <translation>Усереднювати по</translation>
    </message>
    <message>
        <source>s</source>
        <translation>с</translation>
    </message>
    <message>
        <source>With minimum and maximum</source>
        <translation>З мінімумом і максимумом</translation>
    </message>
    <message>
        <source>Fit into one sheet</source>
        <translation>Вмістити на один аркуш</translation>
    </message>
    <message>
        <source>One sheet for the whole range: the sheet size becomes the range, and each row averages the fewest records that keep the sheet within the row limit</source>
        <translation>Один аркуш на весь діапазон: розмір аркуша дорівнює діапазону, а кожен рядок усереднює найменшу кількість записів, за якої аркуш не перевищує межу рядків</translation>
    </message>
</context>
<context>
    <name>Estimate</name>
    <message>
        <source>%1 B</source>
        <translation>%1 Б</translation>
    </message>
    <message>
        <source>%1 kB</source>
        <translation>%1 кБ</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 МБ</translation>
    </message>
    <message>
        <source>%1 GB</source>
        <translation>%1 ГБ</translation>
    </message>
    <message>
        <source>%1 TB</source>
        <translation>%1 ТБ</translation>
    </message>
    <message>
        <source>The range starts after the end of the recording</source>
        <translation>Діапазон починається після кінця запису</translation>
    </message>
    <message>
        <source>≈ 1 line</source>
        <translation>≈ 1 рядок</translation>
    </message>
    <message numerus="yes">
        <source>≈ %1 lines</source>
        <translation>
            <numerusform>≈ %1 рядок</numerusform>
            <numerusform>≈ %1 рядки</numerusform>
            <numerusform>≈ %1 рядків</numerusform>
        </translation>
    </message>
    <message>
        <source>, ≈ %1</source>
        <translation>, ≈ %1</translation>
    </message>
    <message>
        <source>≈ 1 row</source>
        <translation>≈ 1 рядок</translation>
    </message>
    <message numerus="yes">
        <source>≈ %1 rows</source>
        <translation>
            <numerusform>≈ %1 рядок</numerusform>
            <numerusform>≈ %1 рядки</numerusform>
            <numerusform>≈ %1 рядків</numerusform>
        </translation>
    </message>
    <message>
        <source>in 1 sheet</source>
        <translation>на 1 аркуші</translation>
    </message>
    <message numerus="yes">
        <source>in %1 sheets</source>
        <translation>
            <numerusform>на %1 аркуші</numerusform>
            <numerusform>на %1 аркушах</numerusform>
            <numerusform>на %1 аркушах</numerusform>
        </translation>
    </message>
    <message>
        <source>; </source>
        <translation>; </translation>
    </message>
    <message>
        <source>only the first will be written</source>
        <translation>буде записано лише перший</translation>
    </message>
    <message numerus="yes">
        <source>only the first %1 will be written</source>
        <translation>
            <numerusform>буде записано лише перший %1</numerusform>
            <numerusform>буде записано лише перші %1</numerusform>
            <numerusform>буде записано лише перші %1</numerusform>
        </translation>
    </message>
    <message>
        <source>The range holds no records</source>
        <translation>У діапазоні немає записів</translation>
    </message>
    <message>
        <source>, ≈ %1 before compression</source>
        <translation>, ≈ %1 до стиснення</translation>
    </message>
</context>
<context>
    <name>FiguresPanel</name>
    <message>
        <source>Range</source>
        <translation>Діапазон</translation>
    </message>
    <message>
        <source>Values</source>
        <translation>Значень</translation>
    </message>
    <message>
        <source>Minimum</source>
        <translation>Мінімум</translation>
    </message>
    <message>
        <source>Maximum</source>
        <translation>Максимум</translation>
    </message>
    <message>
        <source>Mean</source>
        <translation>Середнє</translation>
    </message>
    <message>
        <source>RMS</source>
        <translation>СКЗ</translation>
    </message>
    <message>
        <source>SD</source>
        <translation>СКВ</translation>
    </message>
    <message>
        <source>Charge, µC</source>
        <translation>Заряд, мкКл</translation>
    </message>
    <message>
        <source>(%1 NaN)</source>
        <translation>(%1 NaN)</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Wrong file version</source>
        <translation>Невірна версія файлу</translation>
    </message>
    <message>
        <source>Can&apos;t open file</source>
        <translation>Не вдається відкрити файл</translation>
    </message>
    <message>
        <source>Can&apos;t create output file</source>
        <translation>Помилка створення файлу</translation>
    </message>
    <message>
        <source>Can&apos;t save file</source>
        <translation>Не вдається зберегти файл</translation>
    </message>
    <message>
        <source>Can&apos;t remove file</source>
        <translation>Не вдається видалити файл</translation>
    </message>
    <message>
        <source>Failed to write to file</source>
        <translation>Помилка запису у файл</translation>
    </message>
    <message>
        <source>Failed to read file</source>
        <translation>Помилка читання файлу</translation>
    </message>
    <message>
        <source>Wrong read length</source>
        <translation>Невірна довжина читання</translation>
    </message>
    <message>
        <source>File mapping error</source>
        <translation>Помилка відображення файлу</translation>
    </message>
    <message>
        <source>Internal file error</source>
        <translation>Внутрішня помилка файлу</translation>
    </message>
    <message>
        <source>Wrong number of channels</source>
        <translation>Невірна кількість каналів</translation>
    </message>
    <message>
        <source>File format version: </source>
        <translation>Версія формату файлу: </translation>
    </message>
    <message>
        <source>Start time: </source>
        <translation>Час початку: </translation>
    </message>
    <message>
        <source>Duration: </source>
        <translation>Тривалість: </translation>
    </message>
    <message>
        <source>Channels: </source>
        <translation>Кількість каналів: </translation>
    </message>
    <message>
        <source>Sample rate: %1kHz
</source>
        <translation>Частота дискретизації: %1 кГц
</translation>
    </message>
    <message>
        <source>VORUN converter</source>
        <translation>Конвертер VORUN</translation>
    </message>
    <message>
        <source>File name</source>
        <translation>Ім’я файлу</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Output format</source>
        <translation>Формат виводу</translation>
    </message>
    <message>
        <source>.xlsx</source>
        <translation>.xlsx</translation>
    </message>
    <message>
        <source>Sheet size, sec</source>
        <translation>Розмір арк., с</translation>
    </message>
    <message>
        <source>Max. sheets</source>
        <translation>Макс. аркушів</translation>
    </message>
    <message>
        <source>Add cell names</source>
        <translation>Назви стовпців</translation>
    </message>
    <message>
        <source>.csv</source>
        <translation>.csv</translation>
    </message>
    <message>
        <source>Separator</source>
        <translation>Роздільник</translation>
    </message>
    <message>
        <source>Add header</source>
        <translation>Заголовок</translation>
    </message>
    <message>
        <source>Time format</source>
        <translation>Формат часу</translation>
    </message>
    <message>
        <source>Relative</source>
        <translation>Відносний</translation>
    </message>
    <message>
        <source>Absolute</source>
        <translation>Абсолютний</translation>
    </message>
    <message>
        <source>Range (sec)</source>
        <translation>Діапазон (с)</translation>
    </message>
    <message>
        <source>Start</source>
        <comment>beginning of the range</comment>
        <translation>Початок</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Трив.</translation>
    </message>
    <message>
        <source>-1 converts to the end of the recording</source>
        <translation>-1 — перетворити до кінця запису</translation>
    </message>
    <message>
        <source>Batch...</source>
        <translation>Пакет...</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Старт</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Вихід</translation>
    </message>
    <message>
        <source>Select file</source>
        <translation>Вибір файлу</translation>
    </message>
    <message>
        <source>Converting...</source>
        <translation>Перетворення...</translation>
    </message>
    <message>
        <source>Wrong file name.</source>
        <translation>Неправильне ім’я файлу.</translation>
    </message>
    <message>
        <source>Oops! Something went wrong.</source>
        <translation>Ой! Щось пішло не так.</translation>
    </message>
    <message>
        <source>Canceled.</source>
        <translation>Скасовано.</translation>
    </message>
    <message>
        <source>Saving...</source>
        <translation>Збереження...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Скасувати</translation>
    </message>
    <message>
        <source>Converting</source>
        <translation>Перетворення</translation>
    </message>
    <message>
        <source>Preview the recording and choose the range with the mouse</source>
        <translation>Показати запис і вибрати діапазон мишею</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Перегляд</translation>
    </message>
    <message>
        <source>the recording ends with %1 bytes that are not a whole record; it may be incomplete</source>
        <translation>у кінці запису залишаються зайві байти (%1), що не складають цілого запису; можливо, він неповний</translation>
    </message>
    <message>
        <source>The range holds no records</source>
        <translation>У діапазоні немає записів</translation>
    </message>
    <message>
        <source>Choose an output folder in Settings</source>
        <translation>Виберіть теку для результатів у налаштуваннях</translation>
    </message>
    <message>
        <source>No recordings in this folder</source>
        <translation>У цій теці немає записів</translation>
    </message>
    <message numerus="yes">
        <source>Converted %1 of %n recording</source>
        <translation>
            <numerusform>Перетворено %1 з %n запису</numerusform>
            <numerusform>Перетворено %1 з %n записів</numerusform>
            <numerusform>Перетворено %1 з %n записів</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Converted %1 of %n recordings</source>
        <translation>
            <numerusform>Перетворено %1 з %n запису</numerusform>
            <numerusform>Перетворено %1 з %n записів</numerusform>
            <numerusform>Перетворено %1 з %n записів</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n failed</source>
        <translation>
            <numerusform>%n збій</numerusform>
            <numerusform>%n збої</numerusform>
            <numerusform>%n збоїв</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n canceled</source>
        <translation>
            <numerusform>%n скасований</numerusform>
            <numerusform>%n скасовані</numerusform>
            <numerusform>%n скасованих</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n not started</source>
        <translation>
            <numerusform>%n не розпочатий</numerusform>
            <numerusform>%n не розпочаті</numerusform>
            <numerusform>%n не розпочатих</numerusform>
        </translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Подробиці</translation>
    </message>
    <message>
        <source>Can&apos;t open the folder (no file manager found)</source>
        <translation>Не вдалося відкрити теку (не знайдено файлового менеджера)</translation>
    </message>
    <message>
        <source>MATLAB 7.3 file: a column vector for the time and one per channel, the recording&apos;s facts in the struct info</source>
        <translation>Файл MATLAB 7.3: вектор-стовпець часу й по одному на канал, відомості про запис у структурі info</translation>
    </message>
    <message>
        <source>HDF5 file: a dataset for the time and one per channel, the recording&apos;s facts as attributes</source>
        <translation>Файл HDF5: набір даних часу й по одному на канал, відомості про запис в атрибутах</translation>
    </message>
    <message>
        <source>Decimal comma</source>
        <translation>Десяткова кома</translation>
    </message>
    <message>
        <source>Numbers as 0,0035 with &apos;;&apos; between fields, for spreadsheets that use a decimal comma</source>
        <translation>Числа вигляду 0,0035 і «;» між полями, для таблиць із десятковою комою</translation>
    </message>
    <message>
        <source>UTF-8 text</source>
        <translation>Текст UTF-8</translation>
    </message>
    <message>
        <source>The text in UTF-8 after a byte-order mark; without it in Latin-1 wherever that holds every letter</source>
        <translation>Текст у UTF-8 після мітки порядку байтів; без цього — у Latin-1, якщо в ній є всі літери</translation>
    </message>
    <message>
        <source>Digits</source>
        <translation>Знаки</translation>
    </message>
    <message>
        <source>Decimals of the values; All (exact) writes the fewest digits that read back as the same value</source>
        <translation>Десяткові знаки значень; «Усі (точно)» пише найменше число цифр, яке читається як те саме значення</translation>
    </message>
    <message>
        <source>All (exact)</source>
        <translation>Усі (точно)</translation>
    </message>
    <message>
        <source>Date and time</source>
        <translation>Дата і час</translation>
    </message>
    <message>
        <source>Time zone</source>
        <translation>Часовий пояс</translation>
    </message>
    <message>
        <source>The time zone of the dates and times</source>
        <translation>Часовий пояс дат і часу</translation>
    </message>
    <message>
        <source>Local time (%1)</source>
        <translation>Місцевий час (%1)</translation>
    </message>
    <message>
        <source>A space cannot separate the fields of dates and times: choose another separator</source>
        <translation>Пробіл не може розділяти поля з датою й часом: виберіть інший роздільник</translation>
    </message>
    <message numerus="yes">
        <source>Stopped after %n sheets at %1 s of %2 s; raise Max. sheets</source>
        <translation>
            <numerusform>Зупинено після %n аркуша на %1 с з %2 с; збільште «Макс. аркушів»</numerusform>
            <numerusform>Зупинено після %n аркушів на %1 с з %2 с; збільште «Макс. аркушів»</numerusform>
            <numerusform>Зупинено після %n аркушів на %1 с з %2 с; збільште «Макс. аркушів»</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Stopped after %n sheet at %1 s of %2 s; raise Max. sheets</source>
        <translation>
            <numerusform>Зупинено після %n аркуша на %1 с з %2 с; збільште «Макс. аркушів»</numerusform>
            <numerusform>Зупинено після %n аркушів на %1 с з %2 с; збільште «Макс. аркушів»</numerusform>
            <numerusform>Зупинено після %n аркушів на %1 с з %2 с; збільште «Макс. аркушів»</numerusform>
        </translation>
    </message>
    <message>
        <source>No start time in this recording</source>
        <translation>У цьому записі немає часу початку</translation>
    </message>
    <message>
        <source>%1 sec</source>
        <translation>%1 с</translation>
    </message>
    <message>
        <source>Check the output folder in Settings: %1</source>
        <translation>Перевірте теку для результатів у налаштуваннях: %1</translation>
    </message>
    <message>
        <source>a folder has the output&apos;s name</source>
        <translation>на місці результату знаходиться тека</translation>
    </message>
    <message>
        <source>the output would replace the recording</source>
        <translation>результат замінив би сам запис</translation>
    </message>
    <message>
        <source>Converting — %1</source>
        <translation>Перетворення — %1</translation>
    </message>
    <message>
        <source>Converting %1 — %2</source>
        <translation>Перетворення %1 — %2</translation>
    </message>
    <message>
        <source>Saving — %1</source>
        <translation>Збереження — %1</translation>
    </message>
    <message>
        <source>Saving %1 — %2</source>
        <translation>Збереження %1 — %2</translation>
    </message>
    <message>
        <source>ddd MMM d HH:mm:ss yyyy &apos;GMT&apos;</source>
        <translation>ddd d MMM yyyy HH:mm:ss &apos;UTC&apos;</translation>
    </message>
    <message>
        <source>Sample rate: %1 kHz
</source>
        <translation>Частота дискретизації: %1 кГц
</translation>
    </message>
    <message>
        <source>%1 was already written from another recording in this run</source>
        <translation>%1 вже записано з іншого запису в цьому запуску</translation>
    </message>
    <message>
        <source>Type the separator of the fields (\t for a tab)</source>
        <translation>Введіть роздільник полів (\t — табуляція)</translation>
    </message>
    <message>
        <source>writes %1</source>
        <translation>запишеться %1</translation>
    </message>
    <message>
        <source>With a decimal comma the fields are separated by &apos;;&apos;</source>
        <translation>З десятковою комою поля розділяються знаком «;»</translation>
    </message>
    <message>
        <source>The recording is no longer there: it was deleted, moved or renamed</source>
        <translation>Запису більше немає: його видалено, переміщено або перейменовано</translation>
    </message>
    <message>
        <source>The recording can no longer be read: %1</source>
        <translation>Запис більше не читається: %1</translation>
    </message>
    <message>
        <source>the start (%1 s) lies past the last record, at %2 s of sample time</source>
        <translation>початок (%1 с) лежить за останнім відліком, який на %2 с часу відліків</translation>
    </message>
    <message>
        <source>the start (%1 s) lies past the end: the recording holds no record</source>
        <translation>початок (%1 с) лежить за кінцем: у записі немає жодного відліку</translation>
    </message>
    <message>
        <source>the file holds %1 bytes, less than a recording&apos;s %2-byte header</source>
        <translation>у файлі %1 байт, менше за заголовок запису в %2 байт</translation>
    </message>
    <message>
        <source>the sample period is %1</source>
        <translation>період дискретизації дорівнює %1</translation>
    </message>
    <message>
        <source>the last record&apos;s time stamp is 0 s: a conversion stops after the first records</source>
        <translation>позначка часу останнього запису дорівнює 0 с: перетворення зупиниться після перших записів</translation>
    </message>
    <message>
        <source>the time stamps do not increase at record %1: a conversion stops at the first record whose time stamp lies past the duration</source>
        <translation>позначки часу не зростають на записі %1: перетворення зупиниться на першому записі, позначка часу якого лежить за тривалістю</translation>
    </message>
    <message>
        <source>the name is longer than the file system allows (%1 bytes, at most %2)</source>
        <translation>ім’я довше, ніж дозволяє файлова система (%1 байт, не більше %2)</translation>
    </message>
    <message>
        <source>another user&apos;s file has this name in a folder where only its owner may replace it</source>
        <translation>файл іншого користувача з цим ім’ям лежить у теці, де замінити його може лише власник</translation>
    </message>
    <message>
        <source>File too large</source>
        <translation>Файл завеликий</translation>
    </message>
    <message>
        <source>the output&apos;s disk is full</source>
        <translation>диск для результату заповнений</translation>
    </message>
    <message>
        <source>Not enough free space for the output (needs ≈ %1, %2 free)</source>
        <translation>Недостатньо вільного місця для результату (потрібно ≈ %1, вільно %2)</translation>
    </message>
    <message>
        <source>stopped at record %1 of %2: its time stamp (%3 s) lies past the recording&apos;s duration (%4 s)</source>
        <translation>зупинено на записі %1 з %2: його позначка часу (%3 с) лежить за тривалістю запису (%4 с)</translation>
    </message>
    <message numerus="yes">
        <source>%n with notes</source>
        <translation>
            <numerusform>%n з примітками</numerusform>
            <numerusform>%n з примітками</numerusform>
            <numerusform>%n з примітками</numerusform>
        </translation>
    </message>
    <message>
        <source>Choose a folder of recordings</source>
        <translation>Виберіть теку із записами</translation>
    </message>
    <message>
        <source>channel %1 is not in this recording; it holds %2</source>
        <translation>каналу %1 немає в цьому записі; у ньому є %2</translation>
    </message>
    <message>
        <source>none of the chosen channels is in this recording; it holds %1</source>
        <translation>жодного з вибраних каналів немає в цьому записі; у ньому є %1</translation>
    </message>
    <message>
        <source>A channel&apos;s label cannot hold the field separator, a quote or a line break</source>
        <translation>Назва каналу не може містити роздільник полів, лапки чи розрив рядка</translation>
    </message>
    <message numerus="yes">
        <source>%1 non-zero values were written as %2; Digits: All (exact) keeps them</source>
        <translation>
            <numerusform>%1 ненульове значення записано як %2; «Знаки: Усі (точно)» зберігає їх</numerusform>
            <numerusform>%1 ненульові значення записано як %2; «Знаки: Усі (точно)» зберігає їх</numerusform>
            <numerusform>%1 ненульових значень записано як %2; «Знаки: Усі (точно)» зберігає їх</numerusform>
        </translation>
    </message>
    <message>
        <source>Channels</source>
        <translation>Канали</translation>
    </message>
    <message>
        <source>The channels written; a label names its channel in the place of #N</source>
        <translation>Канали, що записуються; назва каналу пишеться замість #N</translation>
    </message>
    <message>
        <source>At least one channel is converted</source>
        <translation>Принаймні один канал має бути перетворений</translation>
    </message>
    <message numerus="yes">
        <source>%1 non-zero value was written as %2; Digits: All (exact) keeps it</source>
        <translation>
            <numerusform>%1 ненульове значення записано як %2; «Знаки: Усі (точно)» зберігає його</numerusform>
            <numerusform>%1 ненульові значення записано як %2; «Знаки: Усі (точно)» зберігає їх</numerusform>
            <numerusform>%1 ненульових значень записано як %2; «Знаки: Усі (точно)» зберігає їх</numerusform>
        </translation>
    </message>
    <message>
        <source>the HDF5 and MAT writers could not be loaded: %1</source>
        <translation>не вдалося завантажити засоби запису HDF5 і MAT: %1</translation>
    </message>
    <message>
        <source>%1 is missing (looked for %2)</source>
        <translation>%1 не знайдено (шукали %2)</translation>
    </message>
    <message>
        <source>%1 is not the writers&apos; module</source>
        <translation>%1 — не модуль засобів запису</translation>
    </message>
</context>
<context>
    <name>PreviewWindow</name>
    <message>
        <source>Reading the recording...</source>
        <translation>Читання запису...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Скасувати</translation>
    </message>
    <message>
        <source>Preview — %1</source>
        <translation>Перегляд — %1</translation>
    </message>
    <message>
        <source>The recording could not be read; it may have been cut short.</source>
        <translation>Не вдалося прочитати запис; можливо, його було вкорочено.</translation>
    </message>
    <message>
        <source>Wheel: zoom the time axis. Drag: move it. Double-click: the whole recording. Drag a dashed line to set the range.</source>
        <translation>Коліщатко: масштаб осі часу. Перетягування: зсув. Подвійне клацання: увесь запис. Перетягніть пунктирну лінію, щоб задати діапазон.</translation>
    </message>
    <message>
        <source>Use this range</source>
        <translation>Взяти цей діапазон</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Початок</translation>
    </message>
    <message>
        <source>End</source>
        <translation>Кінець</translation>
    </message>
    <message>
        <source>From %1 s to the end</source>
        <translation>Від %1 с до кінця</translation>
    </message>
    <message>
        <source>From %1 s to %2 s</source>
        <translation>Від %1 с до %2 с</translation>
    </message>
    <message>
        <source>The recording has changed on disk since it was read here: press Preview again to read it anew.</source>
        <translation>Запис змінився на диску після того, як його було прочитано тут: натисніть «Перегляд» ще раз, щоб прочитати його знову.</translation>
    </message>
    <message>
        <source>Save image...</source>
        <translation>Зберегти зображення...</translation>
    </message>
    <message>
        <source>Saves the plot as in view, as PNG, SVG or PDF</source>
        <translation>Зберігає графік у поточному вигляді як PNG, SVG або PDF</translation>
    </message>
    <message>
        <source>As shown</source>
        <translation>Як на екрані</translation>
    </message>
    <message>
        <source>%1 × %2 px</source>
        <translation>%1 × %2 пікс.</translation>
    </message>
    <message>
        <source>The size of a saved image</source>
        <translation>Розмір зображення, що зберігається</translation>
    </message>
    <message>
        <source>PNG image (*.png)</source>
        <translation>Зображення PNG (*.png)</translation>
    </message>
    <message>
        <source>SVG image (*.svg)</source>
        <translation>Зображення SVG (*.svg)</translation>
    </message>
    <message>
        <source>PDF document (*.pdf)</source>
        <translation>Документ PDF (*.pdf)</translation>
    </message>
    <message>
        <source>Save image</source>
        <translation>Збереження зображення</translation>
    </message>
    <message>
        <source>The image could not be saved: %1</source>
        <translation>Не вдалося зберегти зображення: %1</translation>
    </message>
</context>
<context>
    <name>RecordingPlot</name>
    <message>
        <source>Time, s</source>
        <translation>Час, с</translation>
    </message>
    <message>
        <source>Current, µA</source>
        <translation>Струм, мкА</translation>
    </message>
    <message>
        <source>Voltage, V</source>
        <translation>Напруга, В</translation>
    </message>
    <message>
        <source>#%1, µA</source>
        <translation>#%1, мкА</translation>
    </message>
    <message>
        <source>#%1, V</source>
        <translation>#%1, В</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Settings</source>
        <translation>Налаштування</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Мова</translation>
    </message>
    <message>
        <source>Velmorant ULK Converter</source>
        <translation>Velmorant ULK Converter</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Версія</translation>
    </message>
    <message>
        <source>Home Page</source>
        <translation>Сайт</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Довідка</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;https://velmorant.example/manual&quot;&gt;User Manual&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;https://velmorant.example/manual&quot;&gt;Посібник&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрити</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;https://velmorant.example/&quot;&gt;velmorant.example&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;https://velmorant.example/&quot;&gt;velmorant.example&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Write outputs:</source>
        <translation>Зберігати результати:</translation>
    </message>
    <message>
        <source>beside the recording</source>
        <translation>поруч із записом</translation>
    </message>
    <message>
        <source>into this folder:</source>
        <translation>у цю теку:</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Can&apos;t open the link (no web browser found)</source>
        <translation>Не вдалося відкрити посилання (не знайдено браузера)</translation>
    </message>
    <message>
        <source>Choose the output folder</source>
        <translation>Виберіть теку для результатів</translation>
    </message>
</context>
<context>
    <name>SwapFile</name>
    <message>
        <source>Cancel</source>
        <translation>Скасувати</translation>
    </message>
    <message>
        <source>Time:sec</source>
        <translation>Час:с</translation>
    </message>
    <message>
        <source>Start time </source>
        <translation>Час початку </translation>
    </message>
    <message>
        <source>, #%1:%2A</source>
        <translation>, #%1:%2A</translation>
    </message>
    <message>
        <source>, #%1:V</source>
        <translation>, #%1:V</translation>
    </message>
    <message>
        <source>Time, sec</source>
        <translation>Час, с</translation>
    </message>
    <message>
        <source>#%1, %2A</source>
        <translation>#%1, %2A</translation>
    </message>
    <message>
        <source>#%1, V</source>
        <translation>#%1, V</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 мін</translation>
    </message>
    <message>
        <source>%1 max</source>
        <translation>%1 макс</translation>
    </message>
    <message>
        <source>Date and time (%1)</source>
        <translation>Дата і час (%1)</translation>
    </message>
    <message>
        <source>Date and time</source>
        <translation>Дата і час</translation>
    </message>
    <message>
        <source>Stop batch</source>
        <translation>Зупинити пакет</translation>
    </message>
</context>
</TS>
