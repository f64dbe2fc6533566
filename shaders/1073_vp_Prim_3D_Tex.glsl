// Primitives, 3D textured: texture v is negated for the 3D layers.
void main()
{
    gl_Position = vec4(vinPosition, 1.0) * ModelViewProjection;
    voutTexCoord = vec2(vinTexCoord.x, -vinTexCoord.y);
    voutColor = vinColor;
}
