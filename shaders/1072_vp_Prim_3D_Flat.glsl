// Primitives, 3D flat.
void main()
{
    gl_Position = vec4(vinPosition, 1.0) * ModelViewProjection;
    voutColor = vinColor;
}
