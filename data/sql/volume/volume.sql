-- Fills a database that has the suite with the volume of a busy plant (see gerar_volume.sql).
--   psql -v dias=730 -v ordens_dia=300 -f data/sql/volume/volume.sql
\if :{?dias}
\else
\set dias 730
\endif
\if :{?ordens_dia}
\else
\set ordens_dia 300
\endif
\set ON_ERROR_STOP on
\ir gerar_volume.sql
\timing on
CALL talvo.gerar_volume(:dias, :ordens_dia);
\timing off
ANALYZE;
