% Loads a MAT or HDF5 output with Octave's load and prints one line per
% variable (and per field of a struct): name, class, rows, columns, then the
% values in column order, doubles as the hex of their bits, integers in
% decimal. A workbook (.xlsx) is read sheet by sheet with the io package's
% xlsread through its OCT interface (the one without Java): a line of each
% sheet's numbers under its name, then a line "text" and its text cells.
1;
function show(name, x)
  printf("%s %s %d %d", name, class(x), rows(x), columns(x));
  x = x(:);
  if isfloat(x)
    h = num2hex(x);
    for k = 1:rows(h)
      printf(" %s", h(k, :));
    end
  else
    printf(" %d", double(x));
  end
  printf("\n");
end

args = argv();
if numel(args{1}) > 5 && strcmp(args{1}(end-4:end), '.xlsx')
  pkg load io
  [~, sheets] = xlsfinfo(args{1}, 'OCT');
  for k = 1:rows(sheets)
    [num, txt] = xlsread(args{1}, k, '', 'OCT');
    show(sheets{k, 1}, num);
    printf("text");
    for j = 1:numel(txt)
      printf("|%s", txt{j});
    end
    printf("\n");
  end
else
  s = load(args{1});
  names = sort(fieldnames(s));
  for i = 1:numel(names)
    v = s.(names{i});
    if isstruct(v)
      fields = sort(fieldnames(v));
      for j = 1:numel(fields)
        show([names{i} "." fields{j}], v.(fields{j}));
      end
    else
      show(names{i}, v);
    end
  end
end
