<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>AveragePanel</name>
    <message>
        <source>Average over</source>
        <translation>Усреднять по</translation>
    </message>
    <message>
        <source>s</source>
        <translation>с</translation>
    </message>
    <message>
        <source>With minimum and maximum</source>
        <translation>С минимумом и максимумом</translation>
    </message>
    <message>
        <source>Fit into one sheet</source>
        <translation>Уместить на один лист</translation>
    </message>
    <message>
        <source>One sheet for the whole range: the sheet size becomes the range, and each row averages the fewest records that keep the sheet within the row limit</source>
        <translation>Один лист на весь диапазон: размер листа становится равным диапазону, а каждая строка усредняет наименьшее число записей, при котором лист не превышает предел строк</translation>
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
        <translation>Диапазон начинается после конца записи</translation>
    </message>
    <message>
        <source>≈ 1 line</source>
        <translation>≈ 1 строка</translation>
    </message>
    <message numerus="yes">
        <source>≈ %1 lines</source>
        <translation>
            <numerusform>≈ %1 строка</numerusform>
            <numerusform>≈ %1 строки</numerusform>
            <numerusform>≈ %1 строк</numerusform>
        </translation>
    </message>
    <message>
        <source>, ≈ %1</source>
        <translation>, ≈ %1</translation>
    </message>
    <message>
        <source>≈ 1 row</source>
        <translation>≈ 1 строка</translation>
    </message>
    <message numerus="yes">
        <source>≈ %1 rows</source>
        <translation>
            <numerusform>≈ %1 строка</numerusform>
            <numerusform>≈ %1 строки</numerusform>
            <numerusform>≈ %1 строк</numerusform>
        </translation>
    </message>
    <message>
        <source>in 1 sheet</source>
        <translation>на 1 листе</translation>
    </message>
    <message numerus="yes">
        <source>in %1 sheets</source>
        <translation>
            <numerusform>на %1 листе</numerusform>
            <numerusform>на %1 листах</numerusform>
            <numerusform>на %1 листах</numerusform>
        </translation>
    </message>
    <message>
        <source>; </source>
        <translation>; </translation>
    </message>
    <message>
        <source>only the first will be written</source>
        <translation>будет записан только первый</translation>
    </message>
    <message numerus="yes">
        <source>only the first %1 will be written</source>
        <translation>
            <numerusform>будет записан только первый %1</numerusform>
            <numerusform>будут записаны только первые %1</numerusform>
            <numerusform>будут записаны только первые %1</numerusform>
        </translation>
    </message>
    <message>
        <source>The range holds no records</source>
        <translation>В диапазоне нет записей</translation>
    </message>
    <message>
        <source>, ≈ %1 before compression</source>
        <translation>, ≈ %1 до сжатия</translation>
    </message>
</context>
<context>
    <name>FiguresPanel</name>
    <message>
        <source>Range</source>
        <translation>Диапазон</translation>
    </message>
    <message>
        <source>Values</source>
        <translation>Значений</translation>
    </message>
    <message>
        <source>Minimum</source>
        <translation>Минимум</translation>
    </message>
    <message>
        <source>Maximum</source>
        <translation>Максимум</translation>
    </message>
    <message>
        <source>Mean</source>
        <translation>Среднее</translation>
    </message>
    <message>
        <source>RMS</source>
        <translation>СКЗ</translation>
    </message>
    <message>
        <source>SD</source>
        <translation>СКО</translation>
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
        <translation>Неверная версия файла</translation>
    </message>
    <message>
        <source>Can&apos;t open file</source>
        <translation>Не удаётся открыть файл</translation>
    </message>
    <message>
        <source>Can&apos;t create output file</source>
        <translation>Ошибка создания файла</translation>
    </message>
    <message>
        <source>Can&apos;t save file</source>
        <translation>Не удаётся сохранить файл</translation>
    </message>
    <message>
        <source>Can&apos;t remove file</source>
        <translation>Не удаётся удалить файл</translation>
    </message>
    <message>
        <source>Failed to write to file</source>
        <translation>Ошибка записи в файл</translation>
    </message>
    <message>
        <source>Failed to read file</source>
        <translation>Ошибка чтения файла</translation>
    </message>
    <message>
        <source>Wrong read length</source>
        <translation>Неверная длина чтения</translation>
    </message>
    <message>
        <source>File mapping error</source>
        <translation>Ошибка отображения файла</translation>
    </message>
    <message>
        <source>Internal file error</source>
        <translation>Внутренняя ошибка файла</translation>
    </message>
    <message>
        <source>Wrong number of channels</source>
        <translation>Неверное число каналов</translation>
    </message>
    <message>
        <source>File format version: </source>
        <translation>Версия формата файла: </translation>
    </message>
    <message>
        <source>Start time: </source>
        <translation>Время начала: </translation>
    </message>
    <message>
        <source>Duration: </source>
        <translation>Длительность: </translation>
    </message>
    <message>
        <source>Channels: </source>
        <translation>Число каналов: </translation>
    </message>
    <message>
        <source>Sample rate: %1kHz
</source>
        <translation>Частота дискретизации: %1 кГц
</translation>
    </message>
    <message>
        <source>VORUN converter</source>
        <translation>Конвертер VORUN</translation>
    </message>
    <message>
        <source>File name</source>
        <translation>Имя файла</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Output format</source>
        <translation>Формат вывода</translation>
    </message>
    <message>
        <source>.xlsx</source>
        <translation>.xlsx</translation>
    </message>
    <message>
        <source>Sheet size, sec</source>
        <translation>Размер листа, с</translation>
    </message>
    <message>
        <source>Max. sheets</source>
        <translation>Макс. листов</translation>
    </message>
    <message>
        <source>Add cell names</source>
        <translation>Имена столбцов</translation>
    </message>
    <message>
        <source>.csv</source>
        <translation>.csv</translation>
    </message>
    <message>
        <source>Separator</source>
        <translation>Разделитель</translation>
    </message>
    <message>
        <source>Add header</source>
        <translation>Заголовок</translation>
    </message>
    <message>
        <source>Time format</source>
        <translation>Формат времени</translation>
    </message>
    <message>
        <source>Relative</source>
        <translation>Относительное</translation>
    </message>
    <message>
        <source>Absolute</source>
        <translation>Абсолютное</translation>
    </message>
    <message>
        <source>Range (sec)</source>
        <translation>Диапазон (с)</translation>
    </message>
    <message>
        <source>Start</source>
        <comment>beginning of the range</comment>
        <translation>Начало</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Длит.</translation>
    </message>
    <message>
        <source>-1 converts to the end of the recording</source>
        <translation>-1 — преобразовать до конца записи</translation>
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
        <translation>Выход</translation>
    </message>
    <message>
        <source>Select file</source>
        <translation>Выбор файла</translation>
    </message>
    <message>
        <source>Converting...</source>
        <translation>Преобразование...</translation>
    </message>
    <message>
        <source>Wrong file name.</source>
        <translation>Неверное имя файла.</translation>
    </message>
    <message>
        <source>Oops! Something went wrong.</source>
        <translation>Ой! Что-то пошло не так.</translation>
    </message>
    <message>
        <source>Canceled.</source>
        <translation>Отменено.</translation>
    </message>
    <message>
        <source>Saving...</source>
        <translation>Сохранение...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Converting</source>
        <translation>Преобразование</translation>
    </message>
    <message>
        <source>Preview the recording and choose the range with the mouse</source>
        <translation>Показать запись и выбрать диапазон мышью</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Просмотр</translation>
    </message>
    <message>
        <source>the recording ends with %1 bytes that are not a whole record; it may be incomplete</source>
        <translation>в конце записи остаются лишние байты (%1), не составляющие целой записи; возможно, она неполная</translation>
    </message>
    <message>
        <source>The range holds no records</source>
        <translation>В диапазоне нет записей</translation>
    </message>
    <message>
        <source>Choose an output folder in Settings</source>
        <translation>Выберите папку для результатов в настройках</translation>
    </message>
    <message>
        <source>No recordings in this folder</source>
        <translation>В этой папке нет записей</translation>
    </message>
    <message numerus="yes">
        <source>Converted %1 of %n recording</source>
        <translation>
            <numerusform>Преобразовано %1 из %n записи</numerusform>
            <numerusform>Преобразовано %1 из %n записей</numerusform>
            <numerusform>Преобразовано %1 из %n записей</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Converted %1 of %n recordings</source>
        <translation>
            <numerusform>Преобразовано %1 из %n записи</numerusform>
            <numerusform>Преобразовано %1 из %n записей</numerusform>
            <numerusform>Преобразовано %1 из %n записей</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n failed</source>
        <translation>
            <numerusform>%n сбой</numerusform>
            <numerusform>%n сбоя</numerusform>
            <numerusform>%n сбоев</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n canceled</source>
        <translation>
            <numerusform>%n отменена</numerusform>
            <numerusform>%n отменены</numerusform>
            <numerusform>%n отменено</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n not started</source>
        <translation>
            <numerusform>%n не начата</numerusform>
            <numerusform>%n не начаты</numerusform>
            <numerusform>%n не начато</numerusform>
        </translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Подробности</translation>
    </message>
    <message>
        <source>Can&apos;t open the folder (no file manager found)</source>
        <translation>Не удалось открыть папку (не найден файловый менеджер)</translation>
    </message>
    <message>
        <source>MATLAB 7.3 file: a column vector for the time and one per channel, the recording&apos;s facts in the struct info</source>
        <translation>Файл MATLAB 7.3: вектор-столбец времени и по одному на канал, сведения о записи в структуре info</translation>
    </message>
    <message>
        <source>HDF5 file: a dataset for the time and one per channel, the recording&apos;s facts as attributes</source>
        <translation>Файл HDF5: набор данных времени и по одному на канал, сведения о записи в атрибутах</translation>
    </message>
    <message>
        <source>Decimal comma</source>
        <translation>Десятичная запятая</translation>
    </message>
    <message>
        <source>Numbers as 0,0035 with &apos;;&apos; between fields, for spreadsheets that use a decimal comma</source>
        <translation>Числа вида 0,0035 и «;» между полями, для таблиц с десятичной запятой</translation>
    </message>
    <message>
        <source>UTF-8 text</source>
        <translation>Текст UTF-8</translation>
    </message>
    <message>
        <source>The text in UTF-8 after a byte-order mark; without it in Latin-1 wherever that holds every letter</source>
        <translation>Текст в UTF-8 после метки порядка байтов; без этого — в Latin-1, если в ней есть все буквы</translation>
    </message>
    <message>
        <source>Digits</source>
        <translation>Знаки</translation>
    </message>
    <message>
        <source>Decimals of the values; All (exact) writes the fewest digits that read back as the same value</source>
        <translation>Десятичные знаки значений; «Все (точно)» пишет наименьшее число цифр, которое читается как то же значение</translation>
    </message>
    <message>
        <source>All (exact)</source>
        <translation>Все (точно)</translation>
    </message>
    <message>
        <source>Date and time</source>
        <translation>Дата и время</translation>
    </message>
    <message>
        <source>Time zone</source>
        <translation>Часовой пояс</translation>
    </message>
    <message>
        <source>The time zone of the dates and times</source>
        <translation>Часовой пояс дат и времени</translation>
    </message>
    <message>
        <source>Local time (%1)</source>
        <translation>Местное время (%1)</translation>
    </message>
    <message>
        <source>A space cannot separate the fields of dates and times: choose another separator</source>
        <translation>Пробел не может разделять поля с датой и временем: выберите другой разделитель</translation>
    </message>
    <message numerus="yes">
        <source>Stopped after %n sheets at %1 s of %2 s; raise Max. sheets</source>
        <translation>
            <numerusform>Остановлено после %n листа на %1 с из %2 с; увеличьте «Макс. листов»</numerusform>
            <numerusform>Остановлено после %n листов на %1 с из %2 с; увеличьте «Макс. листов»</numerusform>
            <numerusform>Остановлено после %n листов на %1 с из %2 с; увеличьте «Макс. листов»</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Stopped after %n sheet at %1 s of %2 s; raise Max. sheets</source>
        <translation>
            <numerusform>Остановлено после %n листа на %1 с из %2 с; увеличьте «Макс. листов»</numerusform>
            <numerusform>Остановлено после %n листов на %1 с из %2 с; увеличьте «Макс. листов»</numerusform>
            <numerusform>Остановлено после %n листов на %1 с из %2 с; увеличьте «Макс. листов»</numerusform>
        </translation>
    </message>
    <message>
        <source>No start time in this recording</source>
        <translation>В этой записи нет времени начала</translation>
    </message>
    <message>
        <source>%1 sec</source>
        <translation>%1 с</translation>
    </message>
    <message>
        <source>Check the output folder in Settings: %1</source>
        <translation>Проверьте папку для результатов в настройках: %1</translation>
    </message>
    <message>
        <source>a folder has the output&apos;s name</source>
        <translation>на месте результата находится папка</translation>
    </message>
    <message>
        <source>the output would replace the recording</source>
        <translation>результат заменил бы саму запись</translation>
    </message>
    <message>
        <source>Converting — %1</source>
        <translation>Преобразование — %1</translation>
    </message>
    <message>
        <source>Converting %1 — %2</source>
        <translation>Преобразование %1 — %2</translation>
    </message>
    <message>
        <source>Saving — %1</source>
        <translation>Сохранение — %1</translation>
    </message>
    <message>
        <source>Saving %1 — %2</source>
        <translation>Сохранение %1 — %2</translation>
    </message>
    <message>
        <source>ddd MMM d HH:mm:ss yyyy &apos;GMT&apos;</source>
        <translation>ddd d MMM yyyy HH:mm:ss &apos;UTC&apos;</translation>
    </message>
    <message>
        <source>Sample rate: %1 kHz
</source>
        <translation>Частота дискретизации: %1 кГц
</translation>
    </message>
    <message>
        <source>%1 was already written from another recording in this run</source>
        <translation>%1 уже записан из другой записи в этом запуске</translation>
    </message>
    <message>
        <source>Type the separator of the fields (\t for a tab)</source>
        <translation>Введите разделитель полей (\t — табуляция)</translation>
    </message>
    <message>
        <source>writes %1</source>
        <translation>запишется %1</translation>
    </message>
    <message>
        <source>With a decimal comma the fields are separated by &apos;;&apos;</source>
        <translation>С десятичной запятой поля разделяются знаком «;»</translation>
    </message>
    <message>
        <source>The recording is no longer there: it was deleted, moved or renamed</source>
        <translation>Записи больше нет: она удалена, перемещена или переименована</translation>
    </message>
    <message>
        <source>The recording can no longer be read: %1</source>
        <translation>Запись больше не читается: %1</translation>
    </message>
    <message>
        <source>the start (%1 s) lies past the last record, at %2 s of sample time</source>
        <translation>начало (%1 с) лежит за последним отсчётом, который на %2 с времени отсчётов</translation>
    </message>
    <message>
        <source>the start (%1 s) lies past the end: the recording holds no record</source>
        <translation>начало (%1 с) лежит за концом: в записи нет ни одного отсчёта</translation>
    </message>
    <message>
        <source>the file holds %1 bytes, less than a recording&apos;s %2-byte header</source>
        <translation>в файле %1 байт, меньше заголовка записи в %2 байт</translation>
    </message>
    <message>
        <source>the sample period is %1</source>
        <translation>период дискретизации равен %1</translation>
    </message>
    <message>
        <source>the last record&apos;s time stamp is 0 s: a conversion stops after the first records</source>
        <translation>отметка времени последней записи равна 0 с: преобразование остановится после первых записей</translation>
    </message>
    <message>
        <source>the time stamps do not increase at record %1: a conversion stops at the first record whose time stamp lies past the duration</source>
        <translation>отметки времени не возрастают на записи %1: преобразование остановится на первой записи, отметка времени которой лежит за длительностью</translation>
    </message>
    <message>
        <source>the name is longer than the file system allows (%1 bytes, at most %2)</source>
        <translation>имя длиннее, чем допускает файловая система (%1 байт, не более %2)</translation>
    </message>
    <message>
        <source>another user&apos;s file has this name in a folder where only its owner may replace it</source>
        <translation>файл другого пользователя с этим именем лежит в папке, где заменить его может только владелец</translation>
    </message>
    <message>
        <source>File too large</source>
        <translation>Файл слишком велик</translation>
    </message>
    <message>
        <source>the output&apos;s disk is full</source>
        <translation>диск для результата заполнен</translation>
    </message>
    <message>
        <source>Not enough free space for the output (needs ≈ %1, %2 free)</source>
        <translation>Недостаточно свободного места для результата (нужно ≈ %1, свободно %2)</translation>
    </message>
    <message>
        <source>stopped at record %1 of %2: its time stamp (%3 s) lies past the recording&apos;s duration (%4 s)</source>
        <translation>остановлено на записи %1 из %2: её отметка времени (%3 с) лежит за длительностью записи (%4 с)</translation>
    </message>
    <message numerus="yes">
        <source>%n with notes</source>
        <translation>
            <numerusform>%n с примечаниями</numerusform>
            <numerusform>%n с примечаниями</numerusform>
            <numerusform>%n с примечаниями</numerusform>
        </translation>
    </message>
    <message>
        <source>Choose a folder of recordings</source>
        <translation>Выберите папку с записями</translation>
    </message>
    <message>
        <source>channel %1 is not in this recording; it holds %2</source>
        <translation>канала %1 нет в этой записи; в ней есть %2</translation>
    </message>
    <message>
        <source>none of the chosen channels is in this recording; it holds %1</source>
        <translation>ни одного из выбранных каналов нет в этой записи; в ней есть %1</translation>
    </message>
    <message>
        <source>A channel&apos;s label cannot hold the field separator, a quote or a line break</source>
        <translation>Имя канала не может содержать разделитель полей, кавычку или перевод строки</translation>
    </message>
    <message numerus="yes">
        <source>%1 non-zero values were written as %2; Digits: All (exact) keeps them</source>
        <translation>
            <numerusform>%1 ненулевое значение записано как %2; «Знаки: Все (точно)» сохраняет их</numerusform>
            <numerusform>%1 ненулевых значения записаны как %2; «Знаки: Все (точно)» сохраняет их</numerusform>
            <numerusform>%1 ненулевых значений записаны как %2; «Знаки: Все (точно)» сохраняет их</numerusform>
        </translation>
    </message>
    <message>
        <source>Channels</source>
        <translation>Каналы</translation>
    </message>
    <message>
        <source>The channels written; a label names its channel in the place of #N</source>
        <translation>Каналы, которые записываются; имя канала пишется вместо #N</translation>
    </message>
    <message>
        <source>At least one channel is converted</source>
        <translation>Хотя бы один канал должен быть преобразован</translation>
    </message>
    <message numerus="yes">
        <source>%1 non-zero value was written as %2; Digits: All (exact) keeps it</source>
        <translation>
            <numerusform>%1 ненулевое значение записано как %2; «Знаки: Все (точно)» сохраняет его</numerusform>
            <numerusform>%1 ненулевых значения записаны как %2; «Знаки: Все (точно)» сохраняет их</numerusform>
            <numerusform>%1 ненулевых значений записаны как %2; «Знаки: Все (точно)» сохраняет их</numerusform>
        </translation>
    </message>
    <message>
        <source>the HDF5 and MAT writers could not be loaded: %1</source>
        <translation>не удалось загрузить средства записи HDF5 и MAT: %1</translation>
    </message>
    <message>
        <source>%1 is missing (looked for %2)</source>
        <translation>%1 не найден (искали %2)</translation>
    </message>
    <message>
        <source>%1 is not the writers&apos; module</source>
        <translation>%1 — не модуль средств записи</translation>
    </message>
</context>
<context>
    <name>PreviewWindow</name>
    <message>
        <source>Reading the recording...</source>
        <translation>Чтение записи...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Preview — %1</source>
        <translation>Просмотр — %1</translation>
    </message>
    <message>
        <source>The recording could not be read; it may have been cut short.</source>
        <translation>Не удалось прочитать запись; возможно, она была укорочена.</translation>
    </message>
    <message>
        <source>Wheel: zoom the time axis. Drag: move it. Double-click: the whole recording. Drag a dashed line to set the range.</source>
        <translation>Колесо: масштаб оси времени. Перетаскивание: сдвиг. Двойной щелчок: вся запись. Перетащите пунктирную линию, чтобы задать диапазон.</translation>
    </message>
    <message>
        <source>Use this range</source>
        <translation>Взять этот диапазон</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Начало</translation>
    </message>
    <message>
        <source>End</source>
        <translation>Конец</translation>
    </message>
    <message>
        <source>From %1 s to the end</source>
        <translation>С %1 с до конца</translation>
    </message>
    <message>
        <source>From %1 s to %2 s</source>
        <translation>С %1 с до %2 с</translation>
    </message>
    <message>
        <source>The recording has changed on disk since it was read here: press Preview again to read it anew.</source>
        <translation>Запись изменилась на диске после того, как была прочитана здесь: нажмите «Просмотр» ещё раз, чтобы прочитать её заново.</translation>
    </message>
    <message>
        <source>Save image...</source>
        <translation>Сохранить изображение...</translation>
    </message>
    <message>
        <source>Saves the plot as in view, as PNG, SVG or PDF</source>
        <translation>Сохраняет график в текущем виде как PNG, SVG или PDF</translation>
    </message>
    <message>
        <source>As shown</source>
        <translation>Как на экране</translation>
    </message>
    <message>
        <source>%1 × %2 px</source>
        <translation>%1 × %2 пикс.</translation>
    </message>
    <message>
        <source>The size of a saved image</source>
        <translation>Размер сохраняемого изображения</translation>
    </message>
    <message>
        <source>PNG image (*.png)</source>
        <translation>Изображение PNG (*.png)</translation>
    </message>
    <message>
        <source>SVG image (*.svg)</source>
        <translation>Изображение SVG (*.svg)</translation>
    </message>
    <message>
        <source>PDF document (*.pdf)</source>
        <translation>Документ PDF (*.pdf)</translation>
    </message>
    <message>
        <source>Save image</source>
        <translation>Сохранение изображения</translation>
    </message>
    <message>
        <source>The image could not be saved: %1</source>
        <translation>Не удалось сохранить изображение: %1</translation>
    </message>
</context>
<context>
    <name>RecordingPlot</name>
    <message>
        <source>Time, s</source>
        <translation>Время, с</translation>
    </message>
    <message>
        <source>Current, µA</source>
        <translation>Ток, мкА</translation>
    </message>
    <message>
        <source>Voltage, V</source>
        <translation>Напряжение, В</translation>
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
        <translation>Настройки</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>Velmorant ULK Converter</source>
        <translation>Velmorant ULK Converter</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Версия</translation>
    </message>
    <message>
        <source>Home Page</source>
        <translation>Сайт</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Справка</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;https://velmorant.example/manual&quot;&gt;User Manual&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;https://velmorant.example/manual&quot;&gt;Руководство&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;https://velmorant.example/&quot;&gt;velmorant.example&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;https://velmorant.example/&quot;&gt;velmorant.example&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Write outputs:</source>
        <translation>Сохранять результаты:</translation>
    </message>
    <message>
        <source>beside the recording</source>
        <translation>рядом с записью</translation>
    </message>
    <message>
        <source>into this folder:</source>
        <translation>в эту папку:</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Can&apos;t open the link (no web browser found)</source>
        <translation>Не удалось открыть ссылку (не найден браузер)</translation>
    </message>
    <message>
        <source>Choose the output folder</source>
        <translation>Выберите папку для результатов</translation>
    </message>
</context>
<context>
    <name>SwapFile</name>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Time:sec</source>
        <translation>Время:с</translation>
    </message>
    <message>
        <source>Start time </source>
        <translation>Время начала </translation>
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
        <translation>Время, с</translation>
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
        <translation>%1 мин</translation>
    </message>
    <message>
        <source>%1 max</source>
        <translation>%1 макс</translation>
    </message>
    <message>
        <source>Date and time (%1)</source>
        <translation>Дата и время (%1)</translation>
    </message>
    <message>
        <source>Date and time</source>
        <translation>Дата и время</translation>
    </message>
    <message>
        <source>Stop batch</source>
        <translation>Остановить пакет</translation>
    </message>
</context>
</TS>
