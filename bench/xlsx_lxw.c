/* Baseline of the XLSX benchmark: the rows vorun-convert writes (time
 * stamp and channel values as numbers, a sheet per SHEET_SIZE seconds, at
 * most MAX_SHEETS sheets, the same stop rules) written by libxlsxwriter in
 * constant_memory mode.
 * usage: xlsx_lxw RECORDING OUT.xlsx [SHEET_SIZE=100] [MAX_SHEETS=10] */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: xlsx_lxw RECORDING OUT.xlsx [SHEET_SIZE] [MAX_SHEETS]\n");
        return 2;
    }
    const long long sheetSize = argc > 3 ? atoll(argv[3]) : 100;
    const long long maxSheets = argc > 4 ? atoll(argv[4]) : 10;
    int fd = open(argv[1], O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size < 632)
        return 1;
    const unsigned char *map = mmap(NULL, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED)
        return 1;
    const int channels = (int8_t)map[8];
    const size_t rs = (size_t)(channels + 1) * 8;
    /* The records lie between the first 512 bytes and the last 120, hence 632; the division drops
       an incomplete record at the end. */
    const long long count = (long long)((st.st_size - 632) / (off_t)rs);
    double duration;
    /* The time stamp of the last record, which ends 120 bytes before the file does: with 3
       channels rs is 32, so it is read 152 bytes from the end. */
    memcpy(&duration, map + st.st_size - 120 - rs, 8);

    lxw_workbook_options options = {.constant_memory = LXW_TRUE, .tmpdir = NULL};
    lxw_workbook *wb = workbook_new_opt(argv[2], &options);
    char title[64];
    snprintf(title, sizeof title, "%llds-%llds", 0LL, sheetSize);
    lxw_worksheet *ws = workbook_add_worksheet(wb, title);
    long long sheets = 1, row = 0;
    double previous = 0.0, rec[4];
    for (long long i = 0; i < count; ++i) {
        /* Tests the stamp of the record before this one, so a first stamp past the duration is
           still written and the walk stops after it. */
        if (previous > duration)
            break;
        memcpy(rec, map + 512 + (size_t)i * rs, rs);
        previous = rec[0];
        for (int k = 0; k <= channels; ++k)
            worksheet_write_number(ws, (lxw_row_t)row, (lxw_col_t)k, rec[k], NULL);
        ++row;
        /* Tested after the row is written, so the row that crosses the limit closes its sheet: at
           100 s a sheet, stamp 100.0 stays, 100.5 is the last row of the first sheet, and the next
           is titled 100s-200s from the truncated stamp. */
        if (rec[0] > (double)(sheetSize * sheets)) {
            if (sheets == maxSheets)
                break;
            const long long t = (long long)rec[0];
            snprintf(title, sizeof title, "%llds-%llds", t, t + sheetSize);
            ws = workbook_add_worksheet(wb, title);
            ++sheets;
            row = 0;
        }
    }
    return workbook_close(wb) == LXW_NO_ERROR ? 0 : 1;
}
