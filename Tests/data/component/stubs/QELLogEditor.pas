{ Part of the stand-in of the document API for compiling and running
  generated units: the declarations all live in QELDefs. }
unit QELLogEditor;

{$mode objfpc}{$H+}

interface

implementation

end.
