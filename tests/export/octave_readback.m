% Loads a MAT or HDF5 output with Octave's load and prints one line per
% variable (and per field of a struct): name, class, rows, columns, then the
% values in column order, doubles as the hex of their bits, integers in
% decimal.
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
