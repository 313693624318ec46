select q'[a]', N'x', :b, &m from "T" -- c
/* x */ 1.5e3;